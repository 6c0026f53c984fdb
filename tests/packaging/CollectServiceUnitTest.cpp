// The collect service's unit as the package installs it: started after a local PostgreSQL
// server without needing one, the archive's password file named only through the wrapper
// that leaves it out when no credential was provided, and confined as far as a collection
// allows, as systemd's own security analysis rates it.
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "packaging/ShellRun.h"
#include "platform/runtime/ProgramSettings.h"
#include "support/CollectSettings.h"
#include "support/SystemdUnit.h"

namespace {

const QString Packaging = QStringLiteral(KALVEX_PACKAGING_DIR);
const QString ServicePath = Packaging + QStringLiteral("/systemd/kalvex-logger-collect.service");
const QString WrapperPath = Packaging + QStringLiteral("/systemd/with-archive-password");

class CollectServiceUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unit = ReadSystemdUnit(ServicePath);
        ASSERT_TRUE(unit.read) << ServicePath.toStdString();
    }

    SystemdUnit unit;
};

TEST_F(CollectServiceUnitTest, StartsAfterALocalPostgresqlServerWithoutNeedingOne)
{
    const QStringList after = unit.Words("Unit", "After");
    EXPECT_TRUE(after.contains("postgresql.service")) << after.join(' ').toStdString();
    EXPECT_TRUE(after.contains("network-online.target")) << after.join(' ').toStdString();
    // Ordering alone: a machine without the server (SQLite, a server elsewhere) starts the run.
    for (const char* pulling : {"Wants", "Requires", "Requisite", "BindsTo", "PartOf", "Upholds"})
        EXPECT_FALSE(unit.Words("Unit", pulling).contains("postgresql.service")) << pulling;
}

TEST_F(CollectServiceUnitTest, NamesThePasswordFileOnlyThroughTheWrapper)
{
    const QStringList starts = unit.Values("Service", "ExecStart");
    ASSERT_EQ(starts.size(), 1) << starts.join('\n').toStdString();
    const QStringList words = starts.first().split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(words.size(), 2);
    EXPECT_EQ(words[0], "/usr/libexec/kalvex-logger-client/with-archive-password");
    EXPECT_EQ(words[1], "/usr/bin/kalvex_logger_client");
    EXPECT_FALSE(words.contains("--archive-password-file")) << starts.first().toStdString();
    // By name, so that systemd passes over it when /etc/credstore holds none.
    EXPECT_EQ(unit.Values("Service", "LoadCredential"),
              QStringList{"archive-password:kalvex-logger-archive-password"});
}

// A service left with its settings as installed behaves as the command line does without
// them: the settings file states the program's own defaults.
TEST_F(CollectServiceUnitTest, ItsSettingsStateTheProgramsDefaults)
{
    auto settings = ReadCollectSettings(Packaging + QStringLiteral("/collect/collect.conf"));
    ASSERT_FALSE(settings.empty());
    const struct {
        const char* key;
        int value;
    } defaults[] = {
        {"JOBS", DefaultJobs},
        {"RETRIES", DefaultRetries},
        {"RETRY_DELAY", DefaultRetryDelaySeconds},
        {"ARCHIVE_TIMEOUT", DefaultArchiveTimeoutSeconds},
        {"ARCHIVE_BUSY_TIMEOUT", DefaultArchiveBusyTimeoutMs},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(settings[d.key], QString::number(d.value)) << d.key;
}

TEST_F(CollectServiceUnitTest, IsConfinedAsFarAsACollectionAllows)
{
    const struct {
        const char* key;
        const char* value;
    } settings[] = {
        {"DynamicUser", "yes"},         {"PrivateUsers", "yes"},     {"PrivateMounts", "yes"},
        {"ProtectProc", "invisible"},   {"ProcSubset", "pid"},       {"ProtectSystem", "strict"},
        {"ProtectHome", "yes"},         {"PrivateTmp", "yes"},       {"PrivateDevices", "yes"},
        {"NoNewPrivileges", "yes"},     {"CapabilityBoundingSet", ""}, {"MemoryDenyWriteExecute", "yes"},
        {"SystemCallArchitectures", "native"}, {"SystemCallErrorNumber", "EPERM"}, {"UMask", "0077"},
        {"RestrictNamespaces", "yes"},  {"LockPersonality", "yes"},  {"RestrictSUIDSGID", "yes"},
    };
    for (const auto& setting : settings)
        EXPECT_EQ(unit.Values("Service", setting.key), QStringList{setting.value}) << setting.key;
    EXPECT_EQ(unit.Values("Service", "SystemCallFilter"), (QStringList{"@system-service", "~@privileged @resources"}));
    // Without the regular expressions' compiler to machine code nothing needs writable code.
    EXPECT_TRUE(unit.Values("Service", "Environment").contains("QT_ENABLE_REGEXP_JIT=0"));

    // What a collection needs stays: the loggers' and the server's sockets, the state folder.
    EXPECT_EQ(unit.Values("Service", "RestrictAddressFamilies"), QStringList{"AF_INET AF_INET6 AF_UNIX"});
    EXPECT_EQ(unit.Values("Service", "StateDirectory"), QStringList{"kalvex-logger-client"});
    for (const char* cut : {"PrivateNetwork", "IPAddressDeny", "ReadOnlyPaths", "InaccessiblePaths"})
        EXPECT_TRUE(unit.Values("Service", cut).isEmpty()) << cut;
}

// systemd's rating of the unit as written, without a running systemd: 1.1 at most (1.8
// before PrivateUsers=, ProtectProc=, ProcSubset=, PrivateMounts=, the narrower system
// calls, MemoryDenyWriteExecute= and UMask=0077). What remains is the network it needs.
TEST_F(CollectServiceUnitTest, SystemdRatesItsExposureAtMostOnePointOne)
{
    const ShellOutcome analysis =
        RunShell("systemd-analyze", {"security", "--offline=yes", "--threshold=11", ServicePath},
                 QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(analysis.exitStatus, 0) << analysis.out << analysis.err;
    EXPECT_NE(analysis.out.find("Overall exposure level for kalvex-logger-collect.service"), std::string::npos)
        << analysis.out << analysis.err;
}

// The wrapper, given a program that prints its arguments, a line each.
class ArchivePasswordWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printer = dir.filePath("print-arguments");
        ASSERT_TRUE(WriteExecutable(printer, "#!/bin/sh\nprintf '%s\\n' \"$@\"\n"));
        credentials = dir.filePath("credentials");
        ASSERT_TRUE(QDir().mkpath(credentials));
    }

    ShellOutcome Wrap(const QStringList& arguments, bool withCredentialsFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("CREDENTIALS_DIRECTORY");
        if (withCredentialsFolder)
            environment.insert("CREDENTIALS_DIRECTORY", credentials);
        return RunShell("sh", QStringList{WrapperPath} + arguments, environment);
    }

    QTemporaryDir dir;
    QString printer;
    QString credentials;
};

TEST_F(ArchivePasswordWrapperTest, AddsThePasswordFileOnlyWhenTheCredentialIsThere)
{
    const QStringList arguments{"--devices", "/etc/plant devices.conf", "--since-archive"};
    const std::string asGiven = "--devices\n/etc/plant devices.conf\n--since-archive\n";
    const std::string withFile =
        "--archive-password-file\n" + credentials.toStdString() + "/archive-password\n" + asGiven;
    enum class Credential { NoFolder, NotProvided, Provided, Empty };
    const struct {
        const char* name;
        Credential credential;
        std::string printed;
    } cases[] = {
        {"not run by systemd", Credential::NoFolder, asGiven},
        {"no credential provided", Credential::NotProvided, asGiven},
        {"a password provided", Credential::Provided, withFile},
        // The client says that it holds no password; the wrapper does not judge it.
        {"an empty credential", Credential::Empty, withFile},
    };
    for (const auto& c : cases) {
        QFile::remove(credentials + "/archive-password");
        if (c.credential == Credential::Provided || c.credential == Credential::Empty) {
            QFile password(credentials + "/archive-password");
            ASSERT_TRUE(password.open(QIODevice::WriteOnly));
            if (c.credential == Credential::Provided)
                password.write("secret\n");
        }
        const ShellOutcome outcome = Wrap(QStringList{printer} + arguments, c.credential != Credential::NoFolder);
        EXPECT_EQ(outcome.exitStatus, 0) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.printed) << c.name;
    }
}

TEST_F(ArchivePasswordWrapperTest, RefusesToRunNothingAndPassesOnTheProgramsStatus)
{
    const ShellOutcome nothing = Wrap({}, true);
    EXPECT_EQ(nothing.exitStatus, 64);
    EXPECT_NE(nothing.err.find("usage: with-archive-password PROGRAM"), std::string::npos) << nothing.err;

    const QString failing = dir.filePath("fail");
    ASSERT_TRUE(WriteExecutable(failing, "#!/bin/sh\nexit 3\n"));
    EXPECT_EQ(Wrap({failing}, true).exitStatus, 3);
}

}  // namespace
