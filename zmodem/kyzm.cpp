// kyzm: the door's Zmodem engine on standard input and output.
//   kyzm [--telnet] [--escape-all] send FILE...   sends the files
//   kyzm [--telnet] [--escape-all] recv PATH      stores whatever file arrives at PATH
// The engine runs on the door's own line stack: the standard streams as the
// door takes them over (StreamLine), and with --telnet the door's telnet
// layer over them. --escape-all is the door's KYDOOR_ZMODEM_ESCAPE=on
// (Settings::escape_all).
// Exit status 0 only when the transfer succeeded; otherwise one line on
// standard error says why.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "zmodem/disk_files.h"
#include "zmodem/driver.h"
#include "zmodem/kyzm_usage.h"
#include "zmodem/receiver.h"
#include "zmodem/sender.h"
#include "platform/line/stream_line.h"
#include "platform/line/telnet_stream.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int) { g_stop = 1; }

// SIGINT, SIGTERM and SIGHUP cancel the session (the cancel sequence still
// goes out); without SA_RESTART, so that a wait in poll() returns at once.
// SIGPIPE is ignored: a closed peer shows as EPIPE, a lost line.
void CatchStopSignals() {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &stop, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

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

  CatchStopSignals();
  ky::OpenResult opened = ky::StreamLine::OpenStandardStreams("standard input and output");
  if (!opened.line) {
    std::fprintf(stderr, "kyzm: %s: %s\n", opened.failure.device.c_str(), opened.failure.reason.c_str());
    return 1;
  }
  if (telnet) opened.line = std::make_unique<ky::TelnetStream>(std::move(opened.line), ky::TelnetCodec::Start::kOn);
  ky::LineStream& line = *opened.line;

  Reporter reporter;
  uint32_t status;
  if (mode == "send") {
    ky::zmodem::DiskFileSource source(std::vector<std::string>(args.begin() + 1, args.end()));
    ky::zmodem::Sender sender(settings, source);
    status = ky::zmodem::RunSession(sender, line, ky::DefaultClock(), reporter);
  } else {
    ky::zmodem::DiskFileStore store(args[1]);
    ky::zmodem::Receiver receiver(settings, store);
    status = ky::zmodem::RunSession(receiver, line, ky::DefaultClock(), reporter);
  }
  if (status == 0) return 0;
  reporter.Explain(status);
  return 1;
}
