#pragma once
// Running Qt's event loop from a test, and recording the error box instead of showing it.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/components/Application.h"
#include "platform/runtime/Exceptions.h"

// Processes events until `condition` holds; false if it still does not after `ms`
// (a guard for failures only: passing tests never wait for it).
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Handles everything already queued, several rounds deep (queued steps queue further ones).
inline void DrainEvents()
{
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application().SetErrorBox([this](const std::string& title, const std::string& text) {
            titles.push_back(title);
            errors.push_back(text);
        });
    }
    void TearDown() override { Application().SetErrorBox({}); }

    std::vector<std::string> titles;
    std::vector<std::string> errors;
};
