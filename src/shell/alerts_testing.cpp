// alerts_testing.cpp: queued answers for alerts under test, and the texts of
// the alerts they answered.

#include "shell/alerts_testing.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Answers {
    std::mutex lock;
    std::deque<short> queued;
    std::vector<std::string> texts;
};

Answers& answers()
{
    static Answers a;
    return a;
}

}  // namespace

extern "C" KIV_API void alerts_testing_push(short answer)
{
    std::lock_guard<std::mutex> hold(answers().lock);
    answers().queued.push_back(answer);
}

extern "C" KIV_API void alerts_testing_clear(void)
{
    std::lock_guard<std::mutex> hold(answers().lock);
    answers().queued.clear();
    answers().texts.clear();
}

extern "C" KIV_API long alerts_testing_count(void)
{
    std::lock_guard<std::mutex> hold(answers().lock);
    return (long)answers().texts.size();
}

extern "C" KIV_API const char* alerts_testing_text(long index)
{
    std::lock_guard<std::mutex> hold(answers().lock);
    if (index < 0 || index >= (long)answers().texts.size())
        return nullptr;
    return answers().texts[(size_t)index].c_str();
}

extern "C" short alerts_testing_take(const char* message, const char* explanation, short* answer)
{
    std::lock_guard<std::mutex> hold(answers().lock);
    if (answers().queued.empty())
        return 0;
    *answer = answers().queued.front();
    answers().queued.pop_front();
    answers().texts.push_back(std::string(message ? message : "") + "\n" +
                              (explanation ? explanation : ""));
    return 1;
}
