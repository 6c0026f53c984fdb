// The data window shows the machine's zone unless told otherwise: these tests take Berlin's
// as the machine's, whatever the machine running them has.
#include <QByteArray>

#include <gtest/gtest.h>

namespace {

class MachineZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        before_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
    }
    void TearDown() override { qputenv("TZ", before_); }

private:
    QByteArray before_;
};

const ::testing::Environment* const machineZone = ::testing::AddGlobalTestEnvironment(new MachineZone);

}  // namespace
