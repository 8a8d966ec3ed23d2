#include "host/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/file_io.h"
#include "common/text.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// A body that is a part of a file, read piece by piece while it is sent, so
// that no answer is ever built whole in memory.
struct TFileRangeBody {
    struct value_type {
        beast::file File;  // file_posix or file_win32
        std::uint64_t Offset = 0, Length = 0;
    };
    static std::uint64_t size(const value_type& body) { return body.Length; }

    class writer {
    public:
        using const_buffers_type = net::const_buffer;
        template <bool isRequest, class Fields>
        writer(http::header<isRequest, Fields>&, value_type& body) : Body_(body) {}
        void init(beast::error_code& ec) {
            Body_.File.seek(Body_.Offset, ec);
            Remain_ = Body_.Length;
        }
        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof Buffer_, Remain_));
            if (want == 0) {
                ec = {};
                return boost::none;
            }
            std::size_t got = Body_.File.read(Buffer_, want, ec);
            if (ec) return boost::none;
            if (got == 0) {
                ec = http::error::short_read;  // the file shrank
                return boost::none;
            }
            Remain_ -= got;
            return std::make_pair(const_buffers_type(Buffer_, got), Remain_ > 0);
        }

    private:
        value_type& Body_;
        std::uint64_t Remain_ = 0;
        char Buffer_[16384];
    };
};

THttpResponse PlainAnswer(int status, const std::string& text) {
    THttpResponse answer;
    answer.Status = status;
    answer.Body = text + "\n";
    answer.Set("Content-Type", "text/plain; charset=utf-8");
    return answer;
}

// Sent, without reading anything, to a connection over the caps.
const std::string kTooManyConnections =
    "HTTP/1.1 503 Service Unavailable\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Retry-After: 5\r\n"
    "Connection: close\r\n"
    "Content-Length: 21\r\n"
    "\r\n"
    "too many connections\n";

constexpr std::chrono::seconds kLinger{2};

}  // namespace

struct THttpServer::TImpl {
    // Declared first: sessions still queued in the io context when it is
    // destroyed give their connection back through these.
    std::mutex CountMutex;
    std::map<std::string, int> PerAddress;
    int Connections = 0;

    THttpLimits Limits;
    THttpHandlers Handlers;
    net::io_context Io;
    tcp::acceptor Acceptor{Io};
    net::steady_timer AcceptPause{Io};
    net::thread_pool Workers;
    bool Bound = false;

    TImpl(THttpLimits limits, THttpHandlers handlers)
        : Limits(limits), Handlers(std::move(handlers)), Workers(std::max(1, limits.Workers)) {}

    // Empty when the connection may be served; the refusal otherwise.
    bool Admit(const std::string& address) {
        std::lock_guard lock(CountMutex);
        int& mine = PerAddress[address];
        if (Connections >= Limits.MaxConnections || mine >= Limits.MaxConnectionsPerAddress) {
            if (mine == 0) PerAddress.erase(address);
            return false;
        }
        ++mine;
        ++Connections;
        return true;
    }
    void Leave(const std::string& address) {
        std::lock_guard lock(CountMutex);
        --Connections;
        auto it = PerAddress.find(address);
        if (it != PerAddress.end() && --it->second <= 0) PerAddress.erase(it);
    }

    void Accept();
    void Refuse(tcp::socket socket);
};

namespace {

class TSession : public std::enable_shared_from_this<TSession> {
public:
    TSession(tcp::socket socket, THttpServer::TImpl& server, std::string address)
        : Stream_(std::move(socket)),
          Server_(server),
          Address_(std::move(address)),
          Timer_(Stream_.get_executor()),
          Buffer_(server.Limits.MaxHeaderBytes + 65536) {}
    ~TSession() { Server_.Leave(Address_); }

    void Start() { WaitForRequest(); }

private:
    const THttpLimits& Limits() const { return Server_.Limits; }
    const THttpHandlers& Handlers() const { return Server_.Handlers; }

    // One timer serves every phase; a new phase makes older expiries void.
    void Arm(std::chrono::milliseconds after) {
        ++Generation_;
        TimedOut_ = false;
        Timer_.expires_after(after);
        Timer_.async_wait([self = shared_from_this(), generation = Generation_](beast::error_code ec) {
            if (ec || generation != self->Generation_) return;
            self->TimedOut_ = true;
            beast::error_code ignored;
            self->Stream_.socket().cancel(ignored);
        });
    }
    void Disarm() {
        ++Generation_;
        Timer_.cancel();
    }

    void WaitForRequest() {
        Parser_.emplace();
        Parser_->header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(Limits().MaxHeaderBytes, UINT32_MAX)));
        Parser_->body_limit(Limits().MaxBodyBytes);
        Request_ = THttpRequest();
        Request_.RemoteAddress = Address_;
        KeepAlive_ = false;
        Stream_.expires_never();
        if (Buffer_.size() > 0) return ReadHeader();
        // Between requests nothing is read: an idle connection costs no
        // buffer, and is closed quietly when it stays idle.
        Arm(Limits().IdleTimeout);
        Stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec || self->TimedOut_) return self->Close();
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        Arm(Limits().RequestTimeout);
        http::async_read_header(Stream_, Buffer_, *Parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec) return OnReadError(ec);
        const auto& header = Parser_->get();
        Request_.Head = header.method() == http::verb::head;
        Request_.Method = Request_.Head ? "GET" : std::string(header.method_string());
        Request_.Target = std::string(header.target());
        Request_.Path = Request_.Target.substr(0, Request_.Target.find('?'));
        for (const auto& field : header)
            Request_.Headers.emplace_back(LowerAscii(std::string(field.name_string())), std::string(field.value()));
        KeepAlive_ = header.keep_alive();
        if (Handlers().Early) {
            if (std::optional<THttpResponse> early = Handlers().Early(Request_)) {
                KeepAlive_ = false;
                return Send(std::move(*early));
            }
        }
        if (Parser_->is_done()) return Dispatch();
        if (EqualsNoCaseAscii(TrimBlanks(Request_.Header("expect")), "100-continue")) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return net::async_write(Stream_.socket(), net::buffer(kContinue),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                        if (ec) return self->Close();
                                        self->ReadBody();
                                    });
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(Stream_, Buffer_, *Parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->OnReadError(ec);
            self->Dispatch();
        });
    }

    void OnReadError(beast::error_code ec) {
        KeepAlive_ = false;
        if (TimedOut_) {
            // Quietly for a connection that sent nothing of a request yet.
            if (!Parser_->got_some() && Buffer_.size() == 0) return Close();
            return Send(PlainAnswer(408, "the request took too long to arrive"));
        }
        if (ec == http::error::body_limit) return Send(PlainAnswer(413, "the request body is too large"));
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return Send(PlainAnswer(431, "the request line or headers are too large"));
        // Other errors of the HTTP parser mean a malformed request; closing
        // before or inside a request, or a socket error, leaves nobody to answer.
        bool parseError = &ec.category() == &beast::error_code(http::error::bad_method).category();
        if (parseError && ec != http::error::end_of_stream && ec != http::error::partial_message)
            return Send(PlainAnswer(400, "malformed request"));
        Close();
    }

    void Dispatch() {
        Disarm();
        Request_.Body = std::move(Parser_->get().body());
        bool slow = Handlers().IsSlow && Handlers().IsSlow(Request_);
        if (!slow) return Send(Answer(Request_));
        net::post(Server_.Workers, [self = shared_from_this()] {
            THttpResponse answer = self->Answer(self->Request_);
            net::post(self->Stream_.get_executor(),
                      [self, answer = std::move(answer)]() mutable { self->Send(std::move(answer)); });
        });
    }

    THttpResponse Answer(const THttpRequest& request) const {
        try {
            return Handlers().Handle(request);
        } catch (const std::exception& e) {
            return PlainAnswer(500, e.what());
        } catch (...) {
            return PlainAnswer(500, "internal error");
        }
    }

    template <class Body>
    void Fill(http::response<Body>& message, const THttpResponse& answer) const {
        message.result(static_cast<unsigned>(answer.Status));
        message.version(Parser_ && Parser_->get().version() == 10 ? 10 : 11);
        for (const auto& [name, value] : answer.Headers) message.insert(name, value);
        // No answer of ours is ever to be read as another type than it says.
        if (message.find("X-Content-Type-Options") == message.end()) message.set("X-Content-Type-Options", "nosniff");
        message.keep_alive(KeepAlive_);
    }

    void Send(THttpResponse answer) {
        Disarm();
        if (Handlers().Log) Handlers().Log(Request_, answer);
        bool close = !KeepAlive_;
        Stream_.expires_after(Limits().WriteTimeout);
        auto done = [self = shared_from_this(), close](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            if (close) return self->Linger();
            self->WaitForRequest();
        };
        if (!answer.File.empty()) {
            auto message = std::make_shared<http::response<TFileRangeBody>>();
            beast::error_code ec;
            message->body().File.open(Utf8FromPath(answer.File).c_str(), beast::file_mode::scan, ec);
            if (ec) return Send(PlainAnswer(404, "the file is gone"));
            message->body().Offset = answer.FileOffset;
            message->body().Length = answer.FileLength;
            Fill(*message, answer);
            message->content_length(answer.FileLength);
            if (Request_.Head) return SendHeaderOnly(*message, std::move(done));
            return http::async_write(Stream_, *message,
                                     [message, done](beast::error_code ec, std::size_t n) { done(ec, n); });
        }
        auto message = std::make_shared<http::response<http::string_body>>();
        Fill(*message, answer);
        message->body() = std::move(answer.Body);
        message->prepare_payload();
        if (Request_.Head) return SendHeaderOnly(*message, std::move(done));
        http::async_write(Stream_, *message, [message, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    }

    template <class Body, class Done>
    void SendHeaderOnly(const http::response<Body>& full, Done done) {
        auto message = std::make_shared<http::response<http::empty_body>>();
        message->base() = full.base();
        http::async_write(Stream_, *message, [message, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    }

    // After an answer that ends the connection: stop sending, and read what
    // the client still sends for a moment, so that the answer is not lost to
    // a reset; then close.
    void Linger() {
        beast::error_code ignored;
        Stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        Stream_.expires_never();
        Arm(std::chrono::duration_cast<std::chrono::milliseconds>(kLinger));
        Drain();
    }
    void Drain() {
        Stream_.socket().async_read_some(net::buffer(Discard_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || self->TimedOut_) return self->Close();
            self->Drain();
        });
    }

    void Close() {
        Disarm();
        beast::error_code ignored;
        Stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        Stream_.socket().close(ignored);
    }

    beast::tcp_stream Stream_;
    THttpServer::TImpl& Server_;
    std::string Address_;
    net::steady_timer Timer_;
    beast::flat_buffer Buffer_;
    std::optional<http::request_parser<http::string_body>> Parser_;
    THttpRequest Request_;
    bool KeepAlive_ = false;
    bool TimedOut_ = false;
    unsigned Generation_ = 0;
    char Discard_[4096];
};

}  // namespace

void THttpServer::TImpl::Accept() {
    Acceptor.async_accept(net::make_strand(Io), [this](beast::error_code ec, tcp::socket socket) {
        if (!Acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors or similar: pause instead of spinning.
            AcceptPause.expires_after(std::chrono::milliseconds(100));
            AcceptPause.async_wait([this](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code peerError;
        tcp::endpoint peer = socket.remote_endpoint(peerError);
        net::ip::address address = peer.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
        std::string name = peerError ? std::string() : address.to_string();
        if (Admit(name))
            std::make_shared<TSession>(std::move(socket), *this, name)->Start();
        else
            Refuse(std::move(socket));
        Accept();
    });
}

void THttpServer::TImpl::Refuse(tcp::socket socket) {
    auto held = std::make_shared<tcp::socket>(std::move(socket));
    net::async_write(*held, net::buffer(kTooManyConnections), [held](beast::error_code, std::size_t) {
        beast::error_code ignored;
        held->shutdown(tcp::socket::shutdown_both, ignored);
        held->close(ignored);
    });
}

THttpServer::THttpServer(THttpLimits limits, THttpHandlers handlers)
    : Impl_(std::make_unique<TImpl>(limits, std::move(handlers))) {}

THttpServer::~THttpServer() {
    Stop();
    // Slow handlers still running finish first; then the io context drops
    // the sessions it still holds.
    Impl_->Workers.join();
}

int THttpServer::Bind(const std::string& address, int port) {
    if (port < 0 || port > 65535) return -1;
    beast::error_code ec;
    tcp::endpoint endpoint;
    net::ip::address ip = net::ip::make_address(address, ec);
    if (!ec) {
        endpoint = tcp::endpoint(ip, static_cast<unsigned short>(port));
    } else {
        // A name such as "localhost": its first address.
        tcp::resolver resolver(Impl_->Io);
        auto found = resolver.resolve(address, std::to_string(port), tcp::resolver::passive, ec);
        if (ec || found.empty()) return -1;
        endpoint = found.begin()->endpoint();
    }
    tcp::acceptor& acceptor = Impl_->Acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return -1;
    // SO_REUSEADDR only: with SO_REUSEPORT a second host could start on a
    // busy port and silently take half of the connections.
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        acceptor.close(ignored);
        return -1;
    }
    Impl_->Bound = true;
    return acceptor.local_endpoint().port();
}

bool THttpServer::Run() {
    if (!Impl_->Bound) return false;
    net::post(Impl_->Io, [impl = Impl_.get()] { impl->Accept(); });
    // Two threads wait on the network: enough, since nothing slow runs on them.
    std::thread second([impl = Impl_.get()] { impl->Io.run(); });
    Impl_->Io.run();
    second.join();
    return true;
}

void THttpServer::Stop() { Impl_->Io.stop(); }
