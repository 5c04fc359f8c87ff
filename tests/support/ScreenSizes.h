// A screen a window is made for, and the window's size on it: for tests that run once per
// screen (`INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(table), screenTestName)`).
#pragma once

#include <QSize>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace Velmo::Testing {

struct Screen {
    const char *name;
    QSize size;
};

inline void PrintTo(const Screen &screen, std::ostream *out)
{
    *out << screen.name;
}

inline std::string screenTestName(const ::testing::TestParamInfo<Screen> &screen)
{
    return screen.param.name;
}

} // namespace Velmo::Testing
