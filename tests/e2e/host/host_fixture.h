#pragma once
// A test that runs the real vornika-host on a data folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/host_process.h"
#include "tests/support/temp_dir.h"

class THostTest : public ::testing::Test {
protected:
    void TearDown() override { host_.reset(); }
    // Starts (or restarts) the host with the extra options.
    void Start(const std::vector<std::string>& extra = {}) {
        host_.reset();
        host_ = std::make_unique<testsupport::HostProcess>(dir_.string(), extra);
        ASSERT_GT(host_->Port(), 0) << host_->Problem();
        port_ = host_->Port();
    }

    testsupport::TTempDir tmp_{"vornika-host"};
    // Not there yet: the host makes it.
    std::filesystem::path dir_ = tmp_.Path() / "data";
    std::unique_ptr<testsupport::HostProcess> host_;
    int port_ = 0;
};
