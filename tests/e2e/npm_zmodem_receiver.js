// The receiving side of a Zmodem session run by one of the npm Zmodem
// libraries of browser terminals, on standard input and output:
//   node npm_zmodem_receiver.js MODULES LIBRARY
// MODULES is the node_modules folder that holds LIBRARY ("zmodem.js" or
// "zmodem2"). Each offered file is written into the working directory under
// its base name. Exit status 0 once the session ended well, 1 on an error,
// 2 after 20 seconds without input.
"use strict";
const fs = require("fs");
const path = require("path");

const [modules, library] = process.argv.slice(2);
const lib = require(path.join(path.resolve(modules), library));

let done = false;
function end(status, why) {
  if (done) return;
  done = true;
  if (why) process.stderr.write(library + ": " + why + "\n");
  process.stdout.write("", () => process.exit(status));
  setTimeout(() => process.exit(status), 2000).unref();
}
let idle = null;
function heard() {
  clearTimeout(idle);
  idle = setTimeout(() => end(2, "no input for 20 s"), 20000);
}
const send = (bytes) => { if (bytes && bytes.length) process.stdout.write(Buffer.from(bytes)); };

// zmodem.js: a sentry finds the session in the byte stream; offers arrive as events.
function zmodemJs() {
  const sentry = new lib.Sentry({
    to_terminal: () => {},
    sender: send,
    on_retract: () => {},
    on_detect: (detection) => {
      const session = detection.confirm();
      if (session.type !== "receive") return end(1, "the other side does not send");
      session.on("offer", (offer) => {
        const chunks = [];
        offer.accept({ on_input: (payload) => chunks.push(Buffer.from(payload)) })
          .then(() => fs.writeFileSync(path.basename(offer.get_details().name), Buffer.concat(chunks)))
          .catch((e) => end(1, "file failed: " + e));
      });
      session.on("session_end", () => end(0));
      session.start();
    },
  });
  return (bytes) => sentry.consume(bytes.slice().buffer);
}

// zmodem2: a state machine polled for output, file data and events.
function zmodem2() {
  const receiver = new lib.Receiver();
  let name = null;
  let chunks = [];
  // Hands out what the machine has; true if there was anything.
  function poll() {
    let any = false;
    for (let moved = true; moved && !done;) {
      moved = false;
      const out = receiver.drainOutgoing();
      if (out.length) { send(out); moved = true; }
      const data = receiver.drainFile();
      if (data && data.length) { chunks.push(Buffer.from(data)); moved = true; }
      const event = receiver.pollEvent();
      if (event === lib.ReceiverEvent.FileStart) {
        name = path.basename(receiver.getFileName());
        chunks = [];
      } else if (event === lib.ReceiverEvent.FileComplete) {
        fs.writeFileSync(name, Buffer.concat(chunks));
      } else if (event === lib.ReceiverEvent.SessionComplete) {
        send(receiver.drainOutgoing());
        end(0);
      }
      if (event) moved = true;
      any = any || moved;
    }
    return any;
  }
  poll();
  return (bytes) => {
    // The machine stops taking input when it has something to hand out
    // (the rest is then fed again), or when a partly read header swallowed
    // the rest (nothing was left to hand out).
    while (bytes.length && !done) {
      const taken = receiver.feedIncoming(bytes);
      if (!poll() || taken >= bytes.length) break;
      bytes = bytes.subarray(taken);
    }
  };
}

const feed = library === "zmodem2" ? zmodem2() : zmodemJs();
process.stdin.on("data", (chunk) => {
  heard();
  try {
    feed(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.length));
  } catch (e) {
    end(1, "protocol error: " + (e && e.message ? e.message : e));
  }
});
process.stdin.on("end", () => end(1, "input ended before the session did"));
heard();
