/*
 * Wraps hiredis in a blocking request-reply connection, a subscriber side that never waits for
 * replies, and a link that reconnects. Each reply goes the same way: hiredis parses it, Copy turns
 * it into a RedisReply within the bounds, and the hiredis object is freed. Replies are matched to
 * commands only by their order, so a failed read or write sets broken_ and the connection is
 * finished. RedisLink sits on top: Get hands out the live connection or opens one when the
 * back-off allows, and Drop throws a failed one away.
 */
#include "platform/net/server/redis_client.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <cmath>

namespace arena::net {

namespace {

// Splits seconds into whole seconds and microseconds: 0.25 gives 0 s and 250000 us. The least of
// one millisecond keeps a zero or negative setting from becoming a zero timeval, which a socket
// takes as no time-out at all.
timeval TimeOf(double seconds) {
    timeval tv{};
    seconds = std::max(0.001, seconds);
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>((seconds - std::floor(seconds)) * 1e6);
    return tv;
}

// Copies a hiredis reply into ours within the bounds; false when it is over one.
bool Copy(const redisReply* in, RedisReply& out, size_t depth, std::string* error) {
    switch (in->type) {
        case REDIS_REPLY_NIL:
            out.type = RedisReply::Type::Nil;
            return true;
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = in->integer;
            return true;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_ERROR:
            out.type = in->type == REDIS_REPLY_STRING   ? RedisReply::Type::String
                       : in->type == REDIS_REPLY_STATUS ? RedisReply::Type::Status
                                                        : RedisReply::Type::Error;
            if (in->len > kMaxRedisStringBytes) {
                if (error)
                    *error =
                        "a reply string over " + std::to_string(kMaxRedisStringBytes) + " bytes";
                return false;
            }
            out.text.assign(in->str, in->len);
            return true;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            // Depth counts from 0 at the outermost reply, so with a limit of 3 arrays may nest at
            // depths 0, 1 and 2 and a fourth level is refused. Tested before the resize, so an
            // oversized count allocates nothing here.
            if (depth >= kMaxRedisReplyDepth || in->elements > kMaxRedisArrayCount) {
                if (error)
                    *error = "a reply array too deep or over " +
                             std::to_string(kMaxRedisArrayCount) + " elements";
                return false;
            }
            out.elements.resize(in->elements);
            for (size_t i = 0; i < in->elements; ++i)
                if (!Copy(in->element[i], out.elements[i], depth + 1, error)) return false;
            return true;
        default:
            if (error) *error = "an unknown reply type " + std::to_string(in->type);
            return false;
    }
}

// Fills hiredis's output buffer only; the bytes leave at the next redisGetReply or
// redisBufferWrite. The pointers borrow from command, which is enough because hiredis formats its
// own copy during the call.
void Append(redisContext* c, const RedisCommand& command) {
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    argv.reserve(command.size());
    lengths.reserve(command.size());
    for (const std::string& arg : command) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
}

}  // namespace

struct RedisConnection::Impl {
    redisContext* context = nullptr;
    ~Impl() {
        if (context) redisFree(context);
    }
    std::string Why() const {
        if (!context) return "no connection";
        if (context->err) return context->errstr;
        return "the connection closed";
    }
    // The next reply, waiting for it up to the context's time-out.
    bool Next(RedisReply& reply, std::string* error) {
        void* raw = nullptr;
        // The first call also writes out what Append buffered, so a whole pipeline leaves
        // together; later calls take its replies one at a time.
        if (redisGetReply(context, &raw) != REDIS_OK || !raw) {
            if (error) *error = Why();
            return false;
        }
        reply = {};
        bool ok = Copy(static_cast<redisReply*>(raw), reply, 0, error);
        freeReplyObject(raw);
        return ok;
    }
};

RedisConnection::RedisConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RedisConnection::~RedisConnection() = default;

std::unique_ptr<RedisConnection> RedisConnection::Open(const RedisEndpoint& endpoint,
                                                       std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->context =
        redisConnectWithTimeout(endpoint.host.c_str(), endpoint.port, TimeOf(endpoint.timeout));
    // hiredis reports a failed connect in a context with err set; a null one means it could not be
    // allocated. Impl's destructor frees the context on this early return.
    if (!impl->context || impl->context->err) {
        if (error) *error = impl->context ? impl->context->errstr : "out of memory";
        return nullptr;
    }
    redisSetTimeout(impl->context, TimeOf(endpoint.timeout));
    std::unique_ptr<RedisConnection> connection(new RedisConnection(std::move(impl)));
    RedisReply reply;
    // Without a password PING takes the place of AUTH, so a server that wants one answers with an
    // error here and Open fails, instead of every later command.
    RedisCommand hello =
        endpoint.password.empty() ? RedisCommand{"PING"} : RedisCommand{"AUTH", endpoint.password};
    if (!connection->Run(hello, reply, error)) return nullptr;
    if (reply.IsError()) {
        // The reason Redis gives names no secret.
        if (error) *error = reply.text;
        return nullptr;
    }
    return connection;
}

bool RedisConnection::Run(const RedisCommand& command, RedisReply& reply, std::string* error) {
    std::vector<RedisReply> replies;
    if (!Pipeline({command}, replies, error)) return false;
    reply = std::move(replies.front());
    return true;
}

bool RedisConnection::Pipeline(const std::vector<RedisCommand>& commands,
                               std::vector<RedisReply>& replies, std::string* error) {
    replies.clear();
    if (broken_) {
        if (error) *error = impl_->Why();
        return false;
    }
    for (const RedisCommand& command : commands)
        Append(impl_->context, command);
    replies.resize(commands.size());
    for (RedisReply& reply : replies) {
        // A missing or refused reply ends the connection: the replies still due would otherwise be
        // read as answers to the next commands.
        if (!impl_->Next(reply, error)) {
            broken_ = true;
            return false;
        }
    }
    return true;
}

bool RedisConnection::Send(const RedisCommand& command, std::string* error) {
    if (broken_) return false;
    Append(impl_->context, command);
    int done = 0;
    while (!done) {
        // One write may send only part of the buffer, hence the loop until done is set.
        if (redisBufferWrite(impl_->context, &done) != REDIS_OK) {
            broken_ = true;
            if (error) *error = impl_->Why();
            return false;
        }
    }
    return true;
}

bool RedisConnection::Poll(std::vector<RedisReply>& arrived, std::string* error) {
    if (broken_) return false;
    redisContext* c = impl_->context;
    // Empties hiredis's reader before asking the socket: one read can bring several messages, and
    // those already read in would not show in poll. Messages are added to arrived, which is not
    // cleared.
    for (;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(c, &raw) != REDIS_OK) {
            broken_ = true;
            if (error) *error = impl_->Why();
            return false;
        }
        if (raw) {
            RedisReply reply;
            bool ok = Copy(static_cast<redisReply*>(raw), reply, 0, error);
            freeReplyObject(raw);
            if (!ok) {
                broken_ = true;
                return false;
            }
            arrived.push_back(std::move(reply));
            continue;
        }
        pollfd p{c->fd, POLLIN, 0};
        // Waits zero milliseconds. A closed socket also counts as ready, so a lost connection is
        // found by the read below.
        if (poll(&p, 1, 0) <= 0) return true;
        if (redisBufferRead(c) != REDIS_OK) {
            broken_ = true;
            if (error) *error = impl_->Why();
            return false;
        }
    }
}

RedisLink::RedisLink(RedisEndpoint endpoint, std::string what, Log log)
    : endpoint_(std::move(endpoint)), what_(std::move(what)), log_(std::move(log)) {}
RedisLink::~RedisLink() = default;

RedisConnection* RedisLink::Get(double now, bool* opened) {
    if (opened) *opened = false;
    // Drop also clears nextTry_, so this same call goes on to try a new connection.
    if (connection_ && connection_->Broken()) Drop("the connection broke");
    if (connection_) return connection_.get();
    if (now < nextTry_) return nullptr;
    std::string error;
    connection_ = RedisConnection::Open(endpoint_, &error);
    if (!connection_) {
        // With the default limits, failed tries in a row wait 0.25, 0.5, 1, 2, 4 and again 4 s.
        // After a Drop backoff_ is 0.25 already, so a failed immediate retry waits 0.5 s.
        backoff_ = backoff_ == 0 ? minBackoff : std::min(maxBackoff, backoff_ * 2);
        nextTry_ = now + backoff_;
        if (!lost_) {
            lost_ = true;
            log_(true, what_ + ": Redis at " + endpoint_.Name() + " is unreachable (" + error +
                           "); trying again with back-off up to " +
                           std::to_string(static_cast<int>(maxBackoff)) + " s");
        }
        return nullptr;
    }
    if (lost_) log_(false, what_ + ": Redis at " + endpoint_.Name() + " is back");
    lost_ = false;
    backoff_ = 0;
    if (opened) *opened = true;
    return connection_.get();
}

bool RedisLink::Run(double now, const RedisCommand& command, RedisReply& reply) {
    std::vector<RedisReply> replies;
    if (!Pipeline(now, {command}, replies)) return false;
    reply = std::move(replies.front());
    return true;
}

bool RedisLink::Pipeline(double now, const std::vector<RedisCommand>& commands,
                         std::vector<RedisReply>& replies) {
    RedisConnection* c = Get(now);
    if (!c) return false;
    std::string error;
    // False does not say that nothing was run: Redis may have carried out commands whose replies
    // were lost.
    if (c->Pipeline(commands, replies, &error)) return true;
    Drop(error);
    return false;
}

void RedisLink::Drop(const std::string& why) {
    if (!connection_) return;
    connection_.reset();
    backoff_ = minBackoff;
    nextTry_ = 0;  // one immediate retry: a dropped connection is often just a restart
    if (!lost_) {
        lost_ = true;
        log_(true, what_ + ": lost Redis at " + endpoint_.Name() + " (" + why +
                       "); trying again with back-off");
    }
}

}  // namespace arena::net
