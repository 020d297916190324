// A small Redis client for the scale-out roles of `arena-server`: commands in argv form (every
// argument a bound, binary-safe string, never a command line built from text), pipelines, and a
// subscriber connection read without waiting. Replies are copied out with bounds, like any
// network input. RedisLink keeps one connection up, retrying with back-off when Redis goes away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace arena::net {

struct RedisReply {
    enum class Type { Nil, Integer, String, Status, Error, Array };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  // String, Status and Error
    std::vector<RedisReply> elements;

    bool IsNil() const { return type == Type::Nil; }
    bool IsError() const { return type == Type::Error; }
    bool IsString() const { return type == Type::String; }
};

// Bounds on what is taken from Redis: a reply over them counts as a broken connection.
inline constexpr size_t kMaxRedisStringBytes = 64 * 1024;
inline constexpr size_t kMaxRedisArrayCount = 200000;
inline constexpr size_t kMaxRedisReplyDepth = 3;

struct RedisEndpoint {
    std::string host = "127.0.0.1";
    uint16_t port = 6379;
    std::string password;   // empty: no AUTH
    double timeout = 0.25;  // seconds, for connecting and for each reply
    std::string Name() const { return host + ":" + std::to_string(port); }
};

using RedisCommand = std::vector<std::string>;

class RedisConnection {
public:
    // Connects (and authenticates); null, with the reason in error, when that fails.
    static std::unique_ptr<RedisConnection> Open(const RedisEndpoint& endpoint, std::string* error);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // One command; false (with the reason) when the connection broke, which leaves it broken.
    // An error reply of Redis is a reply, not a broken connection.
    bool Run(const RedisCommand& command, RedisReply& reply, std::string* error);
    // Several commands in one round trip; replies in order.
    bool Pipeline(const std::vector<RedisCommand>& commands, std::vector<RedisReply>& replies,
                  std::string* error);
    // Subscriber side: sends a command without waiting for its reply (SUBSCRIBE, PSUBSCRIBE),
    // then Poll takes whatever has arrived, never waiting.
    bool Send(const RedisCommand& command, std::string* error);
    bool Poll(std::vector<RedisReply>& arrived, std::string* error);
    bool Broken() const { return broken_; }

private:
    struct Impl;
    explicit RedisConnection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    bool broken_ = false;
};

// One connection kept up: a lost one is given up and tried again after a back-off that doubles
// from `minBackoff` to `maxBackoff` seconds, so a Redis that is gone costs the caller nothing
// between tries. Loss and recovery are each logged once.
class RedisLink {
public:
    using Log = std::function<void(bool warning, const std::string& line)>;
    RedisLink(RedisEndpoint endpoint, std::string what, Log log);
    ~RedisLink();

    // The connection, or null while Redis is away (it is tried again once the back-off has
    // passed). `opened` is true on the call that made a fresh connection.
    RedisConnection* Get(double now, bool* opened = nullptr);
    // Runs on the connection Get gives; false when there is none or it broke (then dropped).
    bool Run(double now, const RedisCommand& command, RedisReply& reply);
    bool Pipeline(double now, const std::vector<RedisCommand>& commands,
                  std::vector<RedisReply>& replies);
    // Drops the connection after a failure found by the caller.
    void Drop(const std::string& why);
    // The next Get tries at once (another link to the same Redis just got through).
    void RetryNow() {
        if (!connection_) nextTry_ = 0;
    }
    bool Up() const { return connection_ != nullptr; }
    const RedisEndpoint& endpoint() const { return endpoint_; }

    double minBackoff = 0.25, maxBackoff = 4.0;

private:
    RedisEndpoint endpoint_;
    std::string what_;
    Log log_;
    std::unique_ptr<RedisConnection> connection_;
    double nextTry_ = 0, backoff_ = 0;
    bool lost_ = false;  // a loss was logged and no recovery since
};

}  // namespace arena::net
