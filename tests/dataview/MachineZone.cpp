// The data window shows the machine's zone unless told otherwise: these tests take Berlin's
// as the machine's, whatever the machine running them has.
#include <QByteArray>

#include <gtest/gtest.h>

namespace {

class MachineZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        hadZone_ = qEnvironmentVariableIsSet("TZ");
        before_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
    }
    void TearDown() override
    {
        if (hadZone_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
    }

private:
    bool hadZone_ = false;
    QByteArray before_;
};

const ::testing::Environment* const machineZone = ::testing::AddGlobalTestEnvironment(new MachineZone);

}  // namespace
