// remote_load_bench.cpp: the remote-object server under 64 client threads,
// a connection per request, on the local socket and on TCP, beside a
// thread-per-connection echo server on the same kind of socket answering
// the same bytes. Each request carries its number and each number must be
// answered once; the figures are requests per second, the 99th percentile
// of a request's time and the requests lost, timed in turns
// (same_run.h). The run stops after 200,000 requests or 60 seconds.

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "params/remote_internal.h"
#include "platform/stream_socket.h"
#include "same_run.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int kClients = 64;
constexpr long kPerRound = 10000;
constexpr int kRounds = 10;            // both sides together: 200,000 requests at most
// Past this time a client starts no new request, but one already under way may run on to its own
// 30-second deadline.
constexpr double kRoundSeconds = 3.0;  // 10 rounds a side: 60 seconds at most

// Answers a message with its first argument, which is how a request's number comes back through
// the server.
t_kiv_err echo_method(t_object*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac > 0 && rv)
        *rv = av[0];
    return 0;
}

t_class* s_echo_class = nullptr;
void* echo_new() { return object_alloc(s_echo_class); }

// A runtime folder of the bench's own when the environment gives none fit.
void ensure_runtime_dir()
{
    std::string folder, why;
    if (streamsocket_socketfolder(&folder, &why))
        return;
    std::string made = (std::filesystem::temp_directory_path() / "kivbench-run-XXXXXX").string();
    // mkdtemp fills in the X's inside made itself, so setenv gets the folder's real name.
    if (mkdtemp(made.data()))
        setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
}

// Where one server listens: with tcp set connect_to uses only the port, otherwise only the path.
struct Address {
    bool tcp;
    long port;
    std::string path;
};

int connect_to(const Address& a)
{
    std::string why;
    return a.tcp ? streamsocket_connect_tcp("127.0.0.1", a.port, 1000, &why)
                 : streamsocket_connect_local(a.path, 1000, &why);
}

// The echo reference: a thread per connection, reading the request line and
// answering its number in the response's bytes.
class EchoServer {
public:
    explicit EchoServer(const Address& a) : address_(a)
    {
        std::string why;
        fd_ =
            a.tcp ? streamsocket_listen_tcp(a.port, &why) : streamsocket_listen_local(a.path, &why);
        wake_ = streamsocket_wake_new();
        // Started last, because run() hands both fd_ and wake_ to accept.
        thread_ = std::thread([this] { run(); });
    }
    // The order matters. The signal ends the accept loop, and after the join no new handler can be
    // counted, so active_ can only fall. The detached handlers use the lock, the condition
    // variable and the count through this, so the object has to outlive the last of them.
    ~EchoServer()
    {
        streamsocket_wake_signal(wake_);
        thread_.join();
        std::unique_lock<std::mutex> hold(lock_);
        ended_.wait(hold, [this] { return active_ == 0; });
        streamsocket_close(fd_);
        streamsocket_wake_free(wake_);
        if (!address_.tcp)
            unlink(address_.path.c_str());
    }
    bool ok() const { return fd_ >= 0; }

private:
    void run()
    {
        for (;;) {
            int c = streamsocket_accept(fd_, wake_);
            if (c < 0)
                return;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // Counted before the handler's thread exists. Counted inside it, the destructor
                // could see zero while an accepted connection had yet to start.
                active_++;
            }
            // Detached, as a thread per connection is; counted so the
            // server's end waits for the last.
            std::thread([this, c] {
                auto deadline = clock_type::now() + std::chrono::seconds(5);
                std::string line;
                char buffer[512];
                while (line.find('\n') == std::string::npos) {
                    long n = streamsocket_readsome(c, buffer, sizeof buffer, deadline, -1);
                    if (n <= 0)
                        break;
                    line.append(buffer, (size_t)n);
                }
                // In a request ending in "echo" 42 the last space stands just before 42, and atol
                // stops at the NUL behind it. A line without a space gives -1, which run_round
                // ignores as out of range.
                size_t last = line.rfind(' ');
                long number = last == std::string::npos ? -1 : std::atol(line.c_str() + last + 1);
                char answer[128];
                int length =
                    std::snprintf(answer, sizeof answer,
                                  "remote message object_method_typed_response 0 %ld", number);
                std::string bytes(answer, (size_t)length);
                bytes.push_back('\0');
                bytes += "\r\n";
                streamsocket_write(c, bytes.data(), (long)bytes.size(), deadline, -1);
                // Reads on until the client closes or the deadline passes, so that this side does
                // not close first on a client still reading.
                while (streamsocket_readsome(c, buffer, sizeof buffer, deadline, -1) > 0) {
                }
                streamsocket_close(c);
                // Held through the notify, so the destructor cannot leave its wait and destroy
                // ended_ while it is being signalled.
                std::lock_guard<std::mutex> hold(lock_);
                active_--;
                ended_.notify_all();
            }).detach();
        }
    }

    Address address_;
    int fd_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable ended_;
    long active_ = 0;
};

// The outcome of one round on one server; latencies are in seconds and grouped by client, in the
// order the clients finished.
struct Round {
    double seconds = 0;
    std::vector<double> latencies;
    long lost = 0;
};

// 64 clients share the numbers of one round; the main thread pumps the
// server's queue meanwhile when it serves ours.
Round run_round(const Address& a, long id, bool pump)
{
    // Indexed by the number that comes back, not the one sent. If request 7 were given the answer
    // to 8, entry 7 would hold 0 and entry 8 would hold 2, and both would count as lost.
    std::vector<std::atomic<int>> answered(kPerRound);
    for (auto& n : answered)
        n = 0;
    std::atomic<long> next{0};
    std::atomic<int> running{kClients};
    std::mutex lock;
    Round r;
    auto stop_at = clock_type::now() + std::chrono::duration<double>(kRoundSeconds);
    auto start = clock_type::now();
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; t++)
        clients.emplace_back([&] {
            std::vector<double> mine;
            char buffer[512];
            for (;;) {
                // One atomic step reads and advances the counter, so no two clients send the same
                // number.
                long n = next++;
                if (n >= kPerRound || clock_type::now() > stop_at)
                    break;
                auto t0 = clock_type::now();
                int fd = connect_to(a);
                // A failed connection is not tried again: its number stays unanswered and counts
                // as lost, and no time is recorded for it.
                if (fd < 0)
                    continue;
                std::string request = "remote message object_method_typed " + std::to_string(id) +
                                      " \"echo\" " + std::to_string(n);
                // The message ends in a NUL followed by CR LF. The NUL is pushed on its own
                // because appending it as part of a C string would drop it.
                request.push_back('\0');
                request += "\r\n";
                auto deadline = t0 + std::chrono::seconds(30);
                streamsocket_write(fd, request.data(), (long)request.size(), deadline, -1);
                std::string got;
                while (got.find('\n') == std::string::npos) {
                    long k = streamsocket_readsome(fd, buffer, sizeof buffer, deadline, -1);
                    if (k <= 0)
                        break;
                    got.append(buffer, (size_t)k);
                }
                streamsocket_close(fd);
                long back = -1;
                if (std::sscanf(got.c_str(), "remote message object_method_typed_response 0 %ld",
                                &back) == 1 &&
                    back >= 0 && back < kPerRound)
                    answered[back]++;
                mine.push_back(std::chrono::duration<double>(clock_type::now() - t0).count());
            }
            std::lock_guard<std::mutex> hold(lock);
            r.latencies.insert(r.latencies.end(), mine.begin(), mine.end());
            // The count drops before the notify, so a thread woken by it already sees the new
            // value.
            running--;
            kivremote_cond().notify_all();
        });
    // Our server needs this thread to service its connections, so the pumping goes on until the
    // last client is done. Joining first would leave clients waiting for answers until their
    // deadlines.
    while (running.load() > 0) {
        if (pump) {
            kivserver_serviceconnections(0);
            kivserver_waitpending(5);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    for (std::thread& c : clients)
        c.join();
    r.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    // When the numbers run out each client has taken one too many, so next can reach 10,064; only
    // numbers below kPerRound have an entry in answered.
    long sent = std::min<long>(next.load(), kPerRound);
    for (long i = 0; i < sent; i++)
        if (answered[i].load() != 1)
            r.lost++;
    // The requests counted are those answered.
    r.latencies.resize(std::min<size_t>(r.latencies.size(), (size_t)(sent - r.lost)));
    return r;
}

double p99(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[(size_t)((double)(v.size() - 1) * 0.99)];
}

void remote_load(benchmark::State& state, bool tcp)
{
    ensure_runtime_dir();
    // The class outlasts a run, so the second benchmark finds it made and does not register it
    // twice.
    if (!s_echo_class) {
        s_echo_class =
            class_new("benchecho", (method)echo_new, nullptr, (long)sizeof(t_object), nullptr, 0);
        class_addmethod(s_echo_class, (method)echo_method, "echo", A_GIMMEBACK, 0);
        class_register(gensym("nobox"), s_echo_class);
    }
    std::string folder, why;
    streamsocket_socketfolder(&folder, &why);
    void* server = kivserver_new();
    Address ours{tcp, 0, folder + "/knv64_618"};
    Address reference{tcp, 0, folder + "/benchecho"};
    if (tcp) {
        // Ports near the top of the range, clear of the usual ones.
        ours.port = 47400 + (getpid() % 500) * 4;
        reference.port = ours.port + 2;
        t_atom p;
        atom_setlong(&p, ours.port);
        kivserver_start(server, nullptr, 1, &p);
    } else {
        kivserver_start(server, nullptr, 0, nullptr);
    }
    EchoServer echo(reference);
    auto* target = (t_object*)object_new_typed(gensym("nobox"), gensym("benchecho"), 0, nullptr);
    t_symbol* name = gensym("benchecho_target");
    // Binding the object to the symbol lets the object_get request below reach it by name.
    name->thing = target;
    if (!kivserver_getremoteurl() || !echo.ok() || !target) {
        state.SkipWithError("no server to load");
        kivserver_free(server);
        return;
    }
    // The id of the echo object: the first entry the server makes.
    long id = 1;
    {
        // The NUL and CR LF written in the literal belong to the message; sizeof also counts the
        // terminator after them, which the minus one leaves out.
        static const char request[] = "remote message object_get \"benchecho_target\"\0\r\n";
        t_object* conn = kivremote_memconnection_new(request, (long)sizeof request - 1);
        // Served here through a connection in memory, so the id is read before a client starts. If
        // the answer does not parse, id stays 1.
        kivserver_serveinline(server, conn);
        std::sscanf(kivremote_memconnection_written(conn).c_str(),
                    "remote message object_get_response 0 %ld", &id);
        object_free(conn);
    }
    for (auto _ : state) {
        Round last_ours, last_reference;
        long lost = 0;
        std::vector<double> ours_lat, ref_lat;
        same_run::Figures f = same_run::in_turns(
            kRounds,
            [&] {
                last_ours = run_round(ours, id, true);
                lost += last_ours.lost;
                ours_lat.insert(ours_lat.end(), last_ours.latencies.begin(),
                                last_ours.latencies.end());
                // Time per answered request, so that a round cut short can still be compared.
                // 10,000 answers in 0.5 s give 50 microseconds, which turns into 20,000 requests
                // per second below. The floor of 1 keeps a round without answers from dividing by
                // zero.
                return last_ours.seconds / std::max<double>(1, (double)last_ours.latencies.size());
            },
            [&] {
                last_reference = run_round(reference, id, false);
                lost += last_reference.lost;
                ref_lat.insert(ref_lat.end(), last_reference.latencies.begin(),
                               last_reference.latencies.end());
                return last_reference.seconds /
                       std::max<double>(1, (double)last_reference.latencies.size());
            });
        // Back to idle: the listener alone once every handler has ended.
        auto until = clock_type::now() + std::chrono::seconds(10);
        while (kivserver_threadcount() > 1 && clock_type::now() < until) {
            kivserver_serviceconnections(0);
            kivserver_waitpending(5);
        }
        state.counters["requests_per_s"] = f.ours > 0 ? 1.0 / f.ours : 0;
        state.counters["reference_requests_per_s"] = f.reference > 0 ? 1.0 / f.reference : 0;
        // Rates are the inverse of times, so the division is turned round: 20 microseconds for the
        // reference against 40 for ours gives 0.5, half its rate.
        state.counters["rate_vs_reference"] =
            f.ours > 0 ? f.reference / f.ours : 0;  // target 0.4 or more
        state.counters["p99_ms"] = p99(ours_lat) * 1000;
        state.counters["reference_p99_ms"] = p99(ref_lat) * 1000;
        state.counters["p99_vs_reference"] =
            p99(ref_lat) > 0 ? p99(ours_lat) / p99(ref_lat) : 0;  // target 4 or less
        state.counters["lost"] = (double)lost;
        state.counters["threads_after"] = (double)kivserver_threadcount();
    }
    // Unbound before the object is freed, so the symbol is not left with a dangling pointer. The
    // server goes before the object that its requests reach.
    name->thing = nullptr;
    kivserver_free(server);
    object_free(target);
}

void BM_RemoteLoadSocket(benchmark::State& state) { remote_load(state, false); }
void BM_RemoteLoadTcp(benchmark::State& state) { remote_load(state, true); }

}  // namespace

// Judged by wall time, because clients and handlers work on other threads, which the main thread's
// CPU time would miss.
BENCHMARK(BM_RemoteLoadSocket)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RemoteLoadTcp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
