// One of the run's services that tests change and every test process shares (the microphone
// pipe, the accessibility bus's switch), held by one test at a time: test processes that
// ctest runs side by side take turns, whatever -j says. Waits for the holder.
#pragma once

#include <QString>

namespace Velmo::Testing {

class SharedServiceLock {
public:
    // `name` names the service; one lock file per name in the run's services folder.
    explicit SharedServiceLock(const QString &name);
    ~SharedServiceLock();
    SharedServiceLock(const SharedServiceLock &) = delete;
    SharedServiceLock &operator=(const SharedServiceLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace Velmo::Testing
