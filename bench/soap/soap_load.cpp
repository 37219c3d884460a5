// A small HTTP load client for the gateway benchmark: sends the same POST
// to one URL on 127.0.0.1 from several connections at once, one request
// per connection (HTTP/1.0), and checks every response in full: status
// 200, a Content-Length that matches the body, and the body byte for byte
// the expected one. Prints "<requests per second> <failed>".
//
//   soap_load PORT PATH BODY_FILE EXPECTED_BODY_FILE REQUESTS CONCURRENCY
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp_socket.h"

namespace {

bool CheckResponse(const std::string& response, const std::string& expect) {
  if (response.rfind("HTTP/1.", 0) != 0 || response.compare(9, 3, "200") != 0) return false;
  size_t end = response.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::string head = response.substr(0, end + 2);
  std::string body = response.substr(end + 4);
  size_t at = head.find("\r\nContent-Length: ");
  if (at == std::string::npos) return false;
  if (std::strtoul(head.c_str() + at + 18, nullptr, 10) != body.size()) return false;
  return body == expect;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: soap_load PORT PATH BODY_FILE EXPECTED_BODY_FILE REQUESTS CONCURRENCY\n";
    return 2;
  }
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  const std::string path = argv[2];
  const std::string body = ReadFile(argv[3]);
  const std::string expect = ReadFile(argv[4]);
  const long requests = std::atol(argv[5]);
  const int concurrency = std::atoi(argv[6]);
  if (requests < 1 || requests > 1000000 || concurrency < 1 || concurrency > 64) {
    std::cerr << "requests 1..1000000, concurrency 1..64\n";
    return 2;
  }
  const std::string request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n" +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

  std::atomic<long> next{0};
  std::atomic<long> failed{0};
  auto worker = [&] {
    std::string response;
    char chunk[16384];
    while (next.fetch_add(1) < requests) {
      os_tcp_socket socket;
      response.clear();
      bool ok = socket.connect("127.0.0.1", port) && socket.send_all(request);
      std::ptrdiff_t n = 0;
      while (ok && (n = socket.receive(chunk, sizeof chunk)) > 0) response.append(chunk, static_cast<size_t>(n));
      if (!ok || n < 0 || !CheckResponse(response, expect)) failed.fetch_add(1);
    }
  };
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < concurrency; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.2f %ld\n", static_cast<double>(requests) / seconds, failed.load());
  return 0;
}
