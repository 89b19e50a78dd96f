// alerts_testing.cpp: the queue of answers that stands in for a person in
// tests. Locked: plug-in tests may raise alerts from any thread.

#include "shell/alerts_testing.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

struct Answers {
    std::mutex lock;
    std::deque<short> queued;
    // A deque keeps its elements where they are as it grows, so a text
    // handed out stays valid while later alerts are recorded.
    std::deque<std::string> texts;
};

Answers& answers()
{
    static Answers a;
    return a;
}

}  // namespace

extern "C" KIV_API void alerts_testing_push(short answer)
{
    Answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    a.queued.push_back(answer);
}

extern "C" KIV_API void alerts_testing_clear(void)
{
    Answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    a.queued.clear();
    a.texts.clear();
}

extern "C" KIV_API long alerts_testing_count(void)
{
    Answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    return (long)a.texts.size();
}

extern "C" KIV_API const char* alerts_testing_text(long index)
{
    Answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    if (index < 0 || index >= (long)a.texts.size())
        return nullptr;
    return a.texts[(size_t)index].c_str();
}

extern "C" short alerts_testing_take(const char* message, const char* explanation)
{
    Answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.queued.empty())
        return 0;
    short answer = a.queued.front();
    a.queued.pop_front();
    a.texts.push_back(std::string(message ? message : "") + "\n" +
                      (explanation ? explanation : ""));
    return answer;
}
