// The package's maintainer scripts, run by dpkg's rules for each of their actions, with
// stand-ins for systemctl, deb-systemd-invoke and deb-systemd-helper that write down how they
// were called: installing only makes the units known, removing stops the service and its
// timer and disables the timer, a purge forgets the timer's links, and an upgrade touches
// nothing. Whether systemd runs is the folder /run/systemd/system; each script runs as a
// copy that asks a folder of the test instead.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "packaging/ShellRun.h"
#include "support/TextLines.h"

namespace {

const QString DebianDir = QStringLiteral(KALVEX_PACKAGING_DIR "/debian");

class MaintainerScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.filePath("bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("running")));  // a systemd that runs
        log = dir.filePath("calls.log");
    }

    // Each stand-in writes its name and arguments as a line, then ends with `status`.
    void WriteHelpers(int status)
    {
        for (const char* helper : {"systemctl", "deb-systemd-invoke", "deb-systemd-helper"}) {
            ASSERT_TRUE(WriteExecutable(bin + "/" + helper, QStringLiteral("#!/bin/sh\necho \"%1 $*\" >>'%2'\nexit %3\n")
                                                                 .arg(helper, log)
                                                                 .arg(status)));
        }
    }

    // Runs the package's `script` for `action`; the calls it made, a line each.
    std::vector<std::string> Run(const QString& script, const QString& action, bool systemdRuns, int& exitStatus)
    {
        QFile source(DebianDir + "/" + script);
        if (!source.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no " << script.toStdString() << " in " << DebianDir.toStdString();
            return {};
        }
        QString text = QString::fromUtf8(source.readAll());
        text.replace("/run/systemd/system", dir.filePath(systemdRuns ? "running" : "not-running"));
        const QString copy = dir.filePath(script);
        EXPECT_TRUE(WriteExecutable(copy, text));
        QFile::remove(log);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin + ":/usr/sbin:/usr/bin:/sbin:/bin");
        environment.insert("DPKG_MAINTSCRIPT_PACKAGE", "kalvex-logger-client");
        environment.remove("DPKG_ROOT");
        const ShellOutcome outcome = RunShell("sh", {copy, action}, environment);
        exitStatus = outcome.exitStatus;
        EXPECT_EQ(outcome.out + outcome.err, "") << script.toStdString() << " " << action.toStdString();
        QFile calls(log);
        return calls.open(QIODevice::ReadOnly) ? SplitLines(calls.readAll().toStdString()) : std::vector<std::string>{};
    }

    QTemporaryDir dir;
    QString bin;
    QString log;
};

TEST_F(MaintainerScriptsTest, EachActionCallsExactlyWhatItShould)
{
    const std::string timer = "kalvex-logger-collect.timer";
    const std::string service = "kalvex-logger-collect.service";
    const std::string reload = "systemctl --system daemon-reload";
    const struct {
        const char* script;
        const char* action;
        bool systemdRuns;
        std::vector<std::string> calls;
    } cases[] = {
        // Installed disabled: the timer's link is only noted, for its removal.
        {"postinst", "configure", true, {"deb-systemd-helper update-state " + timer, reload}},
        {"postinst", "configure", false, {"deb-systemd-helper update-state " + timer}},
        {"postinst", "abort-remove", true, {"deb-systemd-helper update-state " + timer, reload}},
        {"prerm", "remove", true,
         {"deb-systemd-invoke stop " + timer + " " + service, "deb-systemd-helper disable " + timer}},
        // No systemd to stop anything in (a chroot, a container): the links still go.
        {"prerm", "remove", false, {"deb-systemd-helper disable " + timer}},
        {"prerm", "upgrade", true, {}},
        {"prerm", "deconfigure", true, {}},
        {"prerm", "failed-upgrade", true, {}},
        {"postrm", "remove", true, {reload}},
        {"postrm", "remove", false, {}},
        {"postrm", "purge", true, {reload, "deb-systemd-helper purge " + timer}},
        {"postrm", "purge", false, {"deb-systemd-helper purge " + timer}},
        {"postrm", "upgrade", true, {}},
        {"postrm", "abort-install", true, {}},
    };
    // A helper that fails must not fail the package's installation or removal.
    for (const int helperStatus : {0, 1}) {
        WriteHelpers(helperStatus);
        for (const auto& c : cases) {
            int exitStatus = -1;
            EXPECT_EQ(Run(c.script, c.action, c.systemdRuns, exitStatus), c.calls)
                << c.script << " " << c.action << (c.systemdRuns ? " under systemd" : " without systemd")
                << ", helpers ending with " << helperStatus;
            EXPECT_EQ(exitStatus, 0) << c.script << " " << c.action << ", helpers ending with " << helperStatus;
        }
    }
}

// The real deb-systemd-helper and systemctl, on a root of the test's as dpkg's DPKG_ROOT
// names one (where the scripts leave a running systemd alone): the link that an
// administrator's `systemctl enable` made stays through an upgrade and goes with a removal,
// and a purge leaves nothing of the helper's behind.
TEST_F(MaintainerScriptsTest, TheTimersLinkStaysThroughAnUpgradeAndGoesWithARemoval)
{
    const QString root = dir.filePath("root");
    const QString units = root + "/lib/systemd/system";
    ASSERT_TRUE(QDir().mkpath(units));
    for (const char* unit : {"kalvex-logger-collect.service", "kalvex-logger-collect.timer"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KALVEX_PACKAGING_DIR "/systemd/") + unit, units + "/" + unit)) << unit;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DPKG_ROOT", root);
    environment.insert("DPKG_MAINTSCRIPT_PACKAGE", "kalvex-logger-client");
    const auto maintain = [&](const char* script, const char* action) {
        const ShellOutcome outcome = RunShell("sh", {DebianDir + "/" + script, action}, environment);
        EXPECT_EQ(outcome.exitStatus, 0) << script << " " << action << ": " << outcome.err;
        EXPECT_EQ(outcome.out + outcome.err, "") << script << " " << action;
    };
    const QString link = root + "/etc/systemd/system/timers.target.wants/kalvex-logger-collect.timer";
    const QString noted = root + "/var/lib/systemd/deb-systemd-helper-enabled/kalvex-logger-collect.timer.dsh-also";

    maintain("postinst", "configure");
    EXPECT_FALSE(QFile::exists(link)) << "installed enabled";
    EXPECT_TRUE(QFile::exists(noted));
    const ShellOutcome enabled =
        RunShell("systemctl", {"--root=" + root, "enable", "kalvex-logger-collect.timer"}, environment);
    ASSERT_EQ(enabled.exitStatus, 0) << enabled.err;
    ASSERT_TRUE(QFileInfo(link).isSymLink());

    maintain("prerm", "upgrade");
    maintain("postinst", "configure");
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "an upgrade disabled the timer";

    maintain("prerm", "remove");
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the removal left the timer enabled";
    for (const char* unit : {"kalvex-logger-collect.service", "kalvex-logger-collect.timer"})
        QFile::remove(units + "/" + unit);  // dpkg removes the package's files between the two
    maintain("postrm", "remove");
    EXPECT_TRUE(QFile::exists(noted)) << "a removal keeps what a purge clears";
    maintain("postrm", "purge");
    EXPECT_FALSE(QFile::exists(noted));
}

}  // namespace
