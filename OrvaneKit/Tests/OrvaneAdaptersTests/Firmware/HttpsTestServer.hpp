#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane::testing {

// A real HTTPS server on 127.0.0.1 for the catalog client's tests: Python's
// http.server wrapped in TLS with a self-signed certificate made at start
// with openssl. It binds port 0 and reports the port it got, so that runs in
// parallel never collide.
//
// Routes (every request is logged as "<path>\t<user agent>" in log()):
//   /files/<name>            the bytes of root()/files/<name>, 200
//   /goods_drive/getDriveList  root()/catalog.json with the status in
//                            root()/catalog.status (200 when absent)
//   /status/<code>           that status with a short body
//   /redirect/<url-path>     302 to https://127.0.0.1:<port>/<url-path>
//   /redirect-http/<path>    302 to http://127.0.0.1:<port>/<path>
//   /unsized/<name>          like /files but without Content-Length
//   /stall                   200 with Content-Length 1000000, sends 1000
//                            bytes, creates root()/stalled, then waits
class HttpsTestServer {
 public:
  HttpsTestServer() {
    std::filesystem::create_directories(root() / "files");
    makeCertificate("server", certificate_);
    writeFile(root() / "server.py", kScript);
    start();
  }

  ~HttpsTestServer() {
    if (server_) server_->stop(SIGTERM);
  }

  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return "https://" + host() + path; }
  const std::filesystem::path& root() const { return root_.path(); }
  // The certificate the server presents, to trust.
  const std::filesystem::path& certificate() const { return certificate_; }
  // Another self-signed certificate for the same address: trusting only it
  // must fail. Made on first use.
  std::filesystem::path strangerCertificate() {
    if (strangerCertificate_.empty()) makeCertificate("stranger", strangerCertificate_);
    return strangerCertificate_;
  }

  void putFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    writeBytes(root() / "files" / name, bytes);
  }
  void setCatalog(const std::string& json, int status = 200) const {
    writeFile(root() / "catalog.json", json);
    writeFile(root() / "catalog.status", std::to_string(status));
  }

  // Requests served so far.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(root() / "requests.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  void makeCertificate(const std::string& name, std::filesystem::path& certificate) {
    certificate = root() / (name + ".pem");
    const ProgramRun run = runProgram(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", (root() / (name + ".key")).string(), "-out", certificate.string()});
    if (run.status != 0) throw std::runtime_error("openssl failed: " + run.error);
  }

  void start() {
    server_.emplace(
        std::vector<std::string>{"python3", "-I", (root() / "server.py").string(), root().string()},
        ChildProcess::Options{.pipes = false});
    // Ready once it has written the port it listens on. The cap is generous:
    // on a loaded machine starting Python alone may take seconds.
    const auto portFile = root() / "port";
    const bool ready = eventually(
        [&] {
          std::ifstream in(portFile);
          return (in >> port_ && port_ > 0) || server_->exitStatusIfEnded().has_value();
        },
        std::chrono::minutes(2));
    if (!ready || port_ <= 0) throw std::runtime_error("the test server did not start");
  }

  static constexpr const char* kScript = R"PY(
import http.server, os, ssl, sys, time

root = sys.argv[1]

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.path + "\t" + (self.headers.get("User-Agent") or "") + "\n")

    def reply(self, status, body, sized=True, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if sized:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def file(self, name):
        path = os.path.join(root, "files", os.path.basename(name))
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        self.record()
        path = self.path.split("?")[0]
        port = self.server.server_address[1]
        if path == "/goods_drive/getDriveList":
            status = 200
            status_path = os.path.join(root, "catalog.status")
            if os.path.exists(status_path):
                status = int(open(status_path).read() or "200")
            with open(os.path.join(root, "catalog.json"), "rb") as f:
                self.reply(status, f.read())
        elif path.startswith("/files/") or path.startswith("/unsized/"):
            body = self.file(path.split("/", 2)[2])
            if body is None:
                self.reply(404, b"missing")
            else:
                self.reply(200, body, sized=path.startswith("/files/"))
        elif path.startswith("/status/"):
            self.reply(int(path[len("/status/"):]), b"status")
        elif path.startswith("/redirect/"):
            target = "https://127.0.0.1:%d/%s" % (port, self.path[len("/redirect/"):])
            self.reply(302, b"", headers=[("Location", target)])
        elif path.startswith("/redirect-http/"):
            target = "http://127.0.0.1:%d/%s" % (port, self.path[len("/redirect-http/"):])
            self.reply(302, b"", headers=[("Location", target)])
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            open(os.path.join(root, "stalled"), "w").close()
            time.sleep(60)
        else:
            self.reply(404, b"unknown")

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(root, "server.pem"), os.path.join(root, "server.key"))
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(root, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(root, "port.tmp"), os.path.join(root, "port"))
server.serve_forever()
)PY";

  TemporaryDirectory root_;
  std::filesystem::path certificate_;
  std::filesystem::path strangerCertificate_;
  int port_ = 0;
  std::optional<ChildProcess> server_;
};

}  // namespace orvane::testing
