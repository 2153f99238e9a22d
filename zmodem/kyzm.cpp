// kyzm: the door's Zmodem engine on standard input and output.
//   kyzm [--telnet] [--escape-all] send FILE...   sends the files
//   kyzm [--telnet] [--escape-all] recv PATH      stores whatever file arrives at PATH
// With --telnet the standard streams are a telnet connection: the door's
// telnet layer runs between them and the engine. --escape-all is the door's
// KYDOOR_ZMODEM_ESCAPE=on (Settings::escape_all).
// Exit status 0 only when the transfer succeeded; otherwise one line on
// standard error says why.
#include <unistd.h>

#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "zmodem/disk_files.h"
#include "zmodem/driver.h"
#include "zmodem/kyzm_usage.h"
#include "zmodem/receiver.h"
#include "zmodem/sender.h"
#include "zmodem/telnet_link.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

// Remembers the first thing that went wrong with a named file, for the one
// line of explanation.
class Reporter final : public ky::zmodem::SessionObserver {
 public:
  void OnStatus(const ky::zmodem::Engine&, bool, bool) override {}
  void OnEvent(const ky::zmodem::Event& event) override {
    using ky::zmodem::EventKind;
    if (event.kind == EventKind::kCommandRefused) {
      refused_command_ = true;
    } else if ((event.kind == EventKind::kFileSkipped || event.kind == EventKind::kFileFinished) &&
               event.status != 0 && failed_name_.empty()) {
      failed_name_ = event.name;
      failed_status_ = event.status;
    }
  }
  bool CancelRequested() override { return g_stop != 0; }

  void Explain(uint32_t status) const {
    std::string line = "kyzm: ";
    if (!failed_name_.empty() && failed_status_ == status) line += failed_name_ + ": ";
    line += ky::zmodem::StatusText(status) + " (" + std::to_string(status) + ")";
    if (refused_command_) line += "; a remote command was refused";
    std::fprintf(stderr, "%s\n", line.c_str());
  }

 private:
  std::string failed_name_;
  uint32_t failed_status_ = 0;
  bool refused_command_ = false;
};

int Usage() {
  std::fprintf(stderr, "usage: kyzm [--telnet] [--escape-all] send FILE... | kyzm [--telnet] [--escape-all] recv PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kKyzmInfo)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool telnet = !args.empty() && args.front() == "--telnet";
  if (telnet) args.erase(args.begin());
  ky::zmodem::Settings settings;
  settings.escape_all = !args.empty() && args.front() == "--escape-all";
  if (settings.escape_all) args.erase(args.begin());
  if (args.size() < 2) return Usage();
  const std::string_view mode = args[0];
  if (mode != "send" && !(mode == "recv" && args.size() == 2)) return Usage();

  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGHUP, OnStopSignal);

  ky::zmodem::FdLink streams(STDIN_FILENO, STDOUT_FILENO);
  std::optional<ky::zmodem::TelnetLink> telnet_link;
  if (telnet) telnet_link.emplace(streams, ky::TelnetCodec::Start::kOn);
  ky::zmodem::Link& link = telnet_link ? static_cast<ky::zmodem::Link&>(*telnet_link) : streams;
  Reporter reporter;
  uint32_t status;
  if (mode == "send") {
    ky::zmodem::DiskFileSource source(std::vector<std::string>(args.begin() + 1, args.end()));
    ky::zmodem::Sender sender(settings, source);
    status = ky::zmodem::RunSession(sender, link, ky::DefaultClock(), reporter);
  } else {
    ky::zmodem::DiskFileStore store(args[1]);
    ky::zmodem::Receiver receiver(settings, store);
    status = ky::zmodem::RunSession(receiver, link, ky::DefaultClock(), reporter);
  }
  if (status == 0) return 0;
  reporter.Explain(status);
  return 1;
}
