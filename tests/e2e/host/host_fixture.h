#pragma once
// A test that runs the real vornika-host on a data folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "host_process.h"

class THostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vornika-host-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override {
        host_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Starts (or restarts) the host with the extra options.
    void Start(const std::vector<std::string>& extra = {}) {
        host_.reset();
        host_ = std::make_unique<THostProcess>(dir_.string(), extra);
        ASSERT_GT(host_->Port(), 0) << "host did not start: " << host_->Banner();
        port_ = host_->Port();
    }

    std::filesystem::path dir_;
    std::unique_ptr<THostProcess> host_;
    int port_ = 0;
};
