// remote_fixture.h: a server per test, on a local socket or a free TCP port,
// with the system log caught and a runtime folder the test may spoil and
// have made again.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kiv/pathlists.h"
#include "params/remote_internal.h"
#include "support/plugin_init.h"
#include "support/remote_peer.h"
#include "support/syslog_capture.h"

class RemoteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(runtime, nullptr) << "the tests' home makes a runtime folder";
        runtime_ = runtime;
        path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0);
        declare_plugin_init_files();
    }
    void TearDown() override
    {
        stop();
        path_removenamed(0, KIV_PLUGINS_DIR);
        restore_runtime_dir();
        t_kivremote_limits& l = kivremote_limits();
        l.request_ms = 5000;
        l.handlers_max = 16;
        l.waiting_max = 256;
        l.log_interval_ms = 10000;
    }

    // A server on a free TCP port or on the socket; its own address.
    bool start(bool tcp)
    {
        void* x = kivserver_new();
        if (tcp) {
            port = remote_test::free_port_pair();
            t_atom a = remote_test::along(port);
            kivserver_start(x, nullptr, 1, &a);
            address = "kivremote://127.0.0.1:" + std::to_string(port);
        } else {
            kivserver_start(x, nullptr, 0, nullptr);
            address = "knv64_618";
        }
        return kivserver_getremoteurl() != nullptr;
    }
    void stop()
    {
        if (void* x = kivserver_getinstance())
            kivserver_free(x);
    }

    std::string hex_port() const
    {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04lX", port);
        return hex;
    }
    const std::string& runtime_dir() const { return runtime_; }

    // An empty runtime folder of ours, 0700, in place of the test's one.
    std::string fresh_runtime_dir()
    {
        std::string fresh = runtime_ + ".case";
        std::error_code ec;
        std::filesystem::remove_all(fresh, ec);
        mkdir(fresh.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", fresh.c_str(), 1);
        return fresh;
    }
    void restore_runtime_dir()
    {
        std::error_code ec;
        std::filesystem::remove_all(runtime_ + ".case", ec);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }

    long port = 0;
    std::string address;
    SyslogCapture log;

private:
    std::string runtime_;
};
