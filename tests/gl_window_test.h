// A test suite sharing one window with a fresh GL context among its tests.
#pragma once

#include "gl_window.h"
#include "platform/input.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

// Tests sharing one window of a size, opened before the suite's first test
// and closed after its last; each test is skipped without a display and
// starts with no input events waiting.
template <int Width, int Height> class GlWindowTest : public ::testing::Test
{
  protected:
    static inline Window *window = nullptr;
    static void SetUpTestSuite() { window = open_gl_test_window("Rutvale test", Width, Height); }
    static void TearDownTestSuite()
    {
        gl_window_destroy(window);
        window = nullptr;
    }
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        ASSERT_NE(window, nullptr) << SDL_GetError();
        InputEvent e;
        while (event_next(window, &e)) {
        }
    }
};

// The same, each test inside a frame of the window (begun and ended).
template <int Width, int Height> class GlFrameTest : public GlWindowTest<Width, Height>
{
  protected:
    using Base = GlWindowTest<Width, Height>;
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        ASSERT_NE(frame_begin(Base::window), nullptr);
    }
    void TearDown() override
    {
        if (Base::window)
            frame_end(Base::window);
    }
};

#ifdef TEST_PICTURES
// Where the scene tests keep their pictures: RUTVALE_KEEP_SCREENSHOTS when
// set, else the build's test picture folder.
inline std::string kept_pictures()
{
    const char *keep = getenv("RUTVALE_KEEP_SCREENSHOTS");
    return keep && *keep ? keep : TEST_PICTURES;
}
#endif
