/*
 * Serves plain HTTP over raw sockets, with one thread that accepts and another for each accepted
 * connection. A connection's thread reads the request head, runs the behaviour given at
 * construction and then shuts the socket down. The loops wait in short steps and look at the
 * shared stopping flag, which is what lets the destructor join the threads. The behaviours capture
 * their settings by value, so one object can serve several connections.
 */
#include "raw_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace quenlor::test {

namespace {

// Reads up to the blank line that ends the request's head (the body, if any, is left unread).
void read_head(int fd, const std::atomic<bool>& stopping) {
  std::string head;
  char c = 0;
  while (!stopping && head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms limit lets the loop notice the stopping flag even when the client sends nothing.
    if (poll(&p, 1, 50) <= 0) continue;
    if (recv(fd, &c, 1, 0) != 1) return;
    head.push_back(c);
  }
}

}  // namespace

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    // MSG_NOSIGNAL turns a write to a departed client into an error return; otherwise SIGPIPE
    // could end the whole test process. The socket may take fewer bytes than offered, so the loop
    // drops what went out and sends the rest.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void RawConnection::stall() {
  while (!stopping_)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

RawServer::RawServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port in the zeroed address is 0, so the system picks a free one, and getsockname writes it
  // back for url().
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the loop uses the listener. Clients can connect as soon as the
  // constructor returns, since the socket is already listening.
  acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
  // The order matters: the flag ends the loops, and joining the acceptor first means no connection
  // thread can be added afterwards. The descriptors are closed once the threads that use them have
  // been joined. A behaviour must therefore return soon after stopping is set, or this waits for
  // it.
  stopping_ = true;
  acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads)
    thread.join();
  for (const int fd : connections_)
    close(fd);
  close(listener_);
}

void RawServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    ++accepted_;
    std::lock_guard lock(mutex_);
    connections_.push_back(fd);
    threads_.emplace_back([this, fd] {
      read_head(fd, stopping_);
      RawConnection connection(fd, stopping_);
      behaviour_(connection);
      shutdown(fd, SHUT_RDWR);  // closed with the server, so the number is not reused meanwhile
    });
  }
}

std::string RawServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

RawServer::Behaviour never_answer() {
  return [](RawConnection& connection) { connection.stall(); };
}

RawServer::Behaviour answer_then_close(std::string head, std::string body) {
  return [head = std::move(head), body = std::move(body)](RawConnection& connection) {
    connection.send(head + "\r\n\r\n" + body);
  };
}

RawServer::Behaviour announce_then_stall(std::uint64_t announced, std::size_t sent) {
  return [announced, sent](RawConnection& connection) {
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(announced) +
        "\r\n\r\n";
    if (connection.send(head + std::string(sent, 'x'))) connection.stall();
  };
}

RawServer::Behaviour trickle(std::size_t piece, std::chrono::milliseconds interval, std::size_t pieces) {
  // The full length is announced first and a pause precedes each piece: trickle(2, 100ms, 1000)
  // promises 2000 bytes and sends about 20 a second.
  return [piece, interval, pieces](RawConnection& connection) {
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                         std::to_string(piece * pieces) + "\r\n\r\n")) {
      return;
    }
    for (std::size_t i = 0; i < pieces && !connection.stopping(); ++i) {
      std::this_thread::sleep_for(interval);
      if (!connection.send(std::string(piece, 'x'))) return;
    }
  };
}

RawServer::Behaviour send_endlessly(std::size_t cap) {
  return [cap](RawConnection& connection) {
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")) {
      return;
    }
    const std::string piece(64 * 1024, ' ');
    char size_line[32];
    // A chunk is its size in hexadecimal, the data and a line break; 65536 bytes give the size
    // line "10000".
    const int size_length = std::snprintf(size_line, sizeof(size_line), "%zx\r\n", piece.size());
    const std::string chunk = std::string(size_line, static_cast<std::size_t>(size_length)) + piece + "\r\n";
    for (std::size_t sent = 0; sent < cap; sent += piece.size()) {
      if (!connection.send(chunk)) return;
    }
    // The zero-sized chunk ends the body properly when the cap is reached before the client
    // leaves.
    connection.send("0\r\n\r\n");
  };
}

}  // namespace quenlor::test
