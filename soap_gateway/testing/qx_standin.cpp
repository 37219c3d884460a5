// A stand-in for the Quillex server, for tests and benchmarks only.
//
//   qx_standin --mode normal|error|empty|big|close [--port-file FILE]
//              [--record-dir DIR] [--big-bytes N] [--max-seconds S]
//
// Listens on 127.0.0.1 at a port the system picks, writes that port to
// FILE (and to standard output), and serves every connection on its own
// thread: it reads one frame strictly by its length fields, records it in
// DIR as request-<n>.txt (script, request and one line per environment
// entry) and frame-<n>.bin (the raw bytes), and answers as the mode says:
//   normal  a reply with params (the request text), requesttype, status, script
//   error   an error reply (errorno 42, an escaped errorstring)
//   empty   nothing at all
//   big     a normal reply whose status holds N bytes (default 1 MiB + 17)
//   close   closes at once, before reading anything
// A frame that breaks its own length rules is recorded as request-<n>.err
// and answered with nothing. The process ends by itself after S seconds
// (default 300).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "platform/net/tcp_socket.h"
#include "platform/toolkit/large_buffer.h"

namespace {

std::string g_mode = "normal";
std::string g_recordDir;
size_t g_bigBytes = 1024 * 1024 + 17;
std::atomic<int> g_counter{0};

// The longest field a frame may announce; a gateway's request text stays
// far below it.
constexpr size_t kMaxFieldBytes = size_t{1} << 30;

// Reads count bytes straight into out, which is sized for them once (a
// long field gets room offered for huge pages), so that a long request is
// neither copied nor faulted in a small page at a time: the stand-in keeps
// up with the gateway it serves.
bool ReadExactly(os_tcp_socket& conn, size_t count, std::string& out) {
  out.clear();
  if (count > kMaxFieldBytes) return false;
  os_reserve_large(out, count);
  out.resize(count);
  size_t got = 0;
  while (got < count) {
    std::ptrdiff_t n = conn.receive(out.data() + got, count - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Digits followed only by NUL bytes; at least one digit.
bool ParseLengthField(const std::string& field, bool padded, size_t& value) {
  size_t i = 0;
  value = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') value = value * 10 + static_cast<size_t>(field[i++] - '0');
  if (i == 0) return false;
  if (!padded) return i == field.size();
  for (; i < field.size(); ++i)
    if (field[i] != '\0') return false;
  return true;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

void WriteFileAtomically(const std::string& path, const std::string& content) {
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << content;
  }
  std::rename(temp.c_str(), path.c_str());
}

void Serve(os_tcp_socket conn) {
  int n = ++g_counter;
  if (g_mode == "close") {
    conn.set_linger(true, 0);
    return;
  }
  std::string scriptLength;
  std::string script;
  std::string requestLength;
  std::string request;
  std::string envLength;
  std::string env;
  size_t length = 0;
  std::string problem;
  if (!ReadExactly(conn, 2, scriptLength) || !ParseLengthField(scriptLength, true, length)) {
    problem = "bad script name length";
  } else if (!ReadExactly(conn, length, script)) {
    problem = "short script name";
  } else if (!ReadExactly(conn, 12, requestLength) || !ParseLengthField(requestLength, true, length)) {
    problem = "bad request text length";
  } else if (!ReadExactly(conn, length, request)) {
    problem = "short request text";
  } else if (!ReadExactly(conn, 8, envLength) || !ParseLengthField(envLength, false, length)) {
    problem = "bad environment block length";
  } else if (!ReadExactly(conn, length, env)) {
    problem = "short environment block";
  }
  if (!problem.empty()) {
    if (!g_recordDir.empty()) WriteFileAtomically(g_recordDir + "/request-" + std::to_string(n) + ".err", problem + "\n");
    return;
  }
  if (!g_recordDir.empty()) {
    std::string text = "script=" + script + "\nrequest=" + request + "\n";
    size_t start = 0;
    while (start < env.size()) {
      size_t end = env.find('\0', start);
      if (end == std::string::npos) {
        text += "env-unterminated=" + env.substr(start) + "\n";
        break;
      }
      text += "env=" + env.substr(start, end - start) + "\n";
      start = end + 1;
    }
    WriteFileAtomically(g_recordDir + "/frame-" + std::to_string(n) + ".bin",
                        scriptLength + script + requestLength + request + envLength + env);
    WriteFileAtomically(g_recordDir + "/request-" + std::to_string(n) + ".txt", text);
  }

  std::string type;
  size_t at = request.find("RequestType=");
  if (at == 0) type = request.substr(12, request.find('&') - 12);
  std::string reply;
  if (g_mode == "error") {
    reply = "<qx_root><params></params><requesttype>error</requesttype><errorno>42</errorno>"
            "<errorstring>Session &lt;expired&gt; &amp; gone</errorstring></qx_root>";
  } else if (g_mode == "normal" || g_mode == "big") {
    std::string status = "ok";
    if (g_mode == "big") {
      static const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123456789";
      status.clear();
      status.reserve(g_bigBytes);
      while (status.size() < g_bigBytes) status += pattern;
      status.resize(g_bigBytes);
    }
    reply = "<qx_root><params>" + Escape(request) + "</params><requesttype>" + Escape(type) +
            "</requesttype><status>" + status + "</status><script>" + Escape(script) + "</script></qx_root>";
  }
  if (!reply.empty()) conn.send_all(reply);
  // Closing ends the reply.
}

}  // namespace

int main(int argc, char** argv) {
  std::string portFile;
  int maxSeconds = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    std::string val = argv[i + 1];
    if (opt == "--mode") g_mode = val;
    else if (opt == "--port-file") portFile = val;
    else if (opt == "--record-dir") g_recordDir = val;
    else if (opt == "--big-bytes") g_bigBytes = std::strtoul(val.c_str(), nullptr, 10);
    else if (opt == "--max-seconds") maxSeconds = std::atoi(val.c_str());
    else {
      std::cerr << "unknown option " << opt << "\n";
      return 2;
    }
  }
  if (g_mode != "normal" && g_mode != "error" && g_mode != "empty" && g_mode != "big" && g_mode != "close") {
    std::cerr << "unknown mode " << g_mode << "\n";
    return 2;
  }
  os_tcp_socket server;
  if (!server.listen_loopback(0, 256)) {
    std::cerr << "cannot listen: " << server.last_error() << "\n";
    return 1;
  }
  uint16_t port = server.local_port();
  if (!portFile.empty()) WriteFileAtomically(portFile, std::to_string(port) + "\n");
  std::cout << port << std::endl;

  std::thread([maxSeconds] {
    std::this_thread::sleep_for(std::chrono::seconds(maxSeconds));
    std::_Exit(0);
  }).detach();
  while (true) {
    os_tcp_socket conn = server.accept();
    if (!conn.is_open()) continue;
    std::thread(Serve, std::move(conn)).detach();
  }
}
