// A scripted IPP server on 127.0.0.1 for the spooler's failure paths that a real cupsd cannot be made to
// take on demand: it lists one printer, accepts Create-Job, answers Send-Document with a chosen status, and
// records every operation it receives (Cancel-Job with its job id).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "print/cups_sandbox.h"

namespace varno::test {

// Listens on a loopback port from a background thread, reads HTTP requests, takes the IPP
// operation and job id out of each body, records them and writes back a minimal IPP reply. The
// constructor opens the socket before it starts serve(), which gives every accepted connection its
// own thread looping over read_request() and answer(). The test reads the record through ops()
// while those threads may still add to it, so both sides take mu_. The destructor sets stop_,
// waits for serve() to end the connections and join their threads, and closes the listening socket
// last.
class FakeIppServer {
 public:
  struct Op {
    std::uint16_t operation;
    std::int32_t job_id;  // the request's "job-id", or -1
  };

  FakeIppServer(std::string printer, std::uint16_t send_document_status)
      : printer_(std::move(printer)), send_status_(send_document_status) {
    fd_ = listen_on_loopback(port_);
    // Started in the body, not in the initializer list: mu_, ops_ and open_ are declared after
    // thread_ and must exist before serve() runs.
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeIppServer() {
    // serve() sees the flag after its current poll, so the join can take about 100 ms.
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<Op> ops() {
    std::lock_guard lock(mu_);
    return ops_;
  }

  static constexpr std::uint16_t kCreateJob = 0x0005, kSendDocument = 0x0006, kCancelJob = 0x0008,
                                 kGetPrinters = 0x4002;

 private:
  // Reads exactly n bytes, or fails.
  bool read_n(int c, std::string& buf, std::size_t n) {
    // Tops buf up to at least n bytes. One read may bring more, and the surplus stays in buf for
    // the next chunk or request.
    while (buf.size() < n) {
      char tmp[8192];
      ssize_t r = read(c, tmp, sizeof tmp);
      if (r <= 0) return false;
      buf.append(tmp, static_cast<std::size_t>(r));
    }
    return true;
  }
  bool read_until(int c, std::string& buf, const std::string& mark, std::size_t& at) {
    // On success at is the offset of mark in buf; the caller erases up to and past it. Bytes
    // already buffered are searched before the socket is read.
    while ((at = buf.find(mark)) == std::string::npos) {
      char tmp[8192];
      ssize_t r = read(c, tmp, sizeof tmp);
      if (r <= 0) return false;
      buf.append(tmp, static_cast<std::size_t>(r));
    }
    return true;
  }
  static std::string lowered(const std::string& text) {
    std::string lower;
    for (char ch : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
  }
  // One HTTP request's body (Content-Length or chunked); false at the end of the connection.
  bool read_request(int c, std::string& buf, std::string& body) {
    std::size_t at;
    if (!read_until(c, buf, "\r\n\r\n", at)) return false;
    // Lowered because HTTP header names are case-insensitive; the searches below use lower-case
    // text.
    const std::string head = lowered(buf.substr(0, at));
    buf.erase(0, at + 4);
    // A client that sends this header may hold the body back until it gets the interim reply.
    if (head.find("expect: 100-continue") != std::string::npos) {
      const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
      if (write(c, cont, sizeof cont - 1) < 0) return false;
    }
    body.clear();
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
      for (;;) {
        if (!read_until(c, buf, "\r\n", at)) return false;
        // The size is hexadecimal, and stoul stops at the first other character, so a chunk
        // extension after it is ignored.
        std::size_t size = std::stoul(buf.substr(0, at), nullptr, 16);
        buf.erase(0, at + 2);
        // The two extra bytes are the CRLF after the chunk data. For "5\r\nhello\r\n" that is 7
        // bytes read and 5 kept; the closing "0\r\n\r\n" needs just the 2.
        if (!read_n(c, buf, size + 2)) return false;
        body += buf.substr(0, size);
        buf.erase(0, size + 2);
        if (size == 0) return true;
      }
    }
    std::size_t length = 0;
    // 15 is the length of "content-length:"; stoul skips the blank after it. Without the header
    // the length stays 0 and the body is empty.
    if (auto p = head.find("content-length:"); p != std::string::npos) length = std::stoul(head.substr(p + 15));
    if (!read_n(c, buf, length)) return false;
    body = buf.substr(0, length);
    buf.erase(0, length);
    return true;
  }

  // High byte first, as IPP wants: 0x4002 becomes 40 02.
  static void put16(std::string& s, std::uint16_t v) { s += static_cast<char>(v >> 8), s += static_cast<char>(v); }
  static void attr(std::string& s, std::uint8_t tag, const std::string& name, const std::string& value) {
    // Tag, name length, name, value length, value. The job id below comes out as 21 00 06 "job-id"
    // 00 04 00 00 00 2A.
    s += static_cast<char>(tag);
    put16(s, static_cast<std::uint16_t>(name.size()));
    s += name;
    put16(s, static_cast<std::uint16_t>(value.size()));
    s += value;
  }

  void answer(int c, const std::string& req) {
    if (req.size() < 8) return;
    auto u16 = [&](std::size_t i) {
      return static_cast<std::uint16_t>((static_cast<unsigned char>(req[i]) << 8) |
                                        static_cast<unsigned char>(req[i + 1]));
    };
    // An IPP request starts with two bytes of version, two of operation and four of request id;
    // the attributes begin at offset 8.
    const std::uint16_t op = u16(2);
    std::int32_t job_id = -1;
    for (std::size_t i = 8; i < req.size();) {  // attributes: tag, name, value
      const auto tag = static_cast<unsigned char>(req[i++]);
      // End of attributes. In Send-Document the document's bytes follow, and they must not be
      // parsed as attributes.
      if (tag == 0x03) break;
      // Low tags open an attribute group and are one byte long, with no name or value to skip.
      if (tag < 0x10) continue;
      const std::uint16_t nlen = u16(i);
      const std::string name = req.substr(i + 2, nlen);
      i += 2 + nlen;
      const std::uint16_t vlen = u16(i);
      if (name == "job-id" && vlen == 4) job_id = static_cast<std::int32_t>((u16(i + 2) << 16) | u16(i + 4));
      i += 2 + vlen;
    }
    {
      std::lock_guard lock(mu_);
      // Recorded before the reply is written, so a client that has its answer already finds the
      // operation in ops().
      ops_.push_back({op, job_id});
    }
    std::string ipp;
    put16(ipp, 0x0200);
    // Just Send-Document gets the chosen status; other operations succeed, so a test reaches the
    // document step first.
    put16(ipp, op == kSendDocument ? send_status_ : 0x0000);
    // The client's own id goes back so that it can match the reply to its request.
    ipp.append(req, 4, 4);  // request id
    ipp += '\x01';
    attr(ipp, 0x47, "attributes-charset", "utf-8");
    attr(ipp, 0x48, "attributes-natural-language", "en");
    if (op == kGetPrinters) {
      ipp += '\x04';
      attr(ipp, 0x42, "printer-name", printer_);
    } else if (op == kCreateJob) {
      ipp += '\x02';
      // The explicit length is needed: the literal starts with NUL bytes and would otherwise give
      // an empty string.
      attr(ipp, 0x21, "job-id", std::string("\0\0\0\x2A", 4));  // job 42
    }
    ipp += '\x03';
    // HTTP says 200 even for a refused document; the refusal is carried in the IPP status inside
    // the body.
    std::string http =
        "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(ipp.size()) +
        "\r\n\r\n" + ipp;
    if (write(c, http.data(), http.size()) < 0) return;
  }

  void serve() {
    std::vector<std::thread> conns;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The timeout lets the loop look at stop_ again when no client connects.
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      {
        std::lock_guard lock(mu_);
        open_.push_back(c);
      }
      conns.emplace_back([this, c] {
        // buf lives as long as the connection, because bytes read past one request belong to the
        // next.
        std::string buf, body;
        while (read_request(c, buf, body)) answer(c, body);
        close(c);
      });
    }
    {  // libcups may keep a connection open on a worker thread; end it so that its reader returns
      std::lock_guard lock(mu_);
      for (int c : open_) shutdown(c, SHUT_RDWR);
    }
    for (auto& t : conns) t.join();
  }

  std::string printer_;
  std::uint16_t send_status_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  // Guards ops_ and open_.
  std::mutex mu_;
  std::vector<Op> ops_;
  std::vector<int> open_;
};

}  // namespace varno::test
