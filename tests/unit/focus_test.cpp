// Focus by pointer and keys, the hit test, the pointer's cursor and
// launching by a button press, on a real panel fed with synthetic events.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "panel_stage.h"
#include "test_support.h"
#include "vorl_launcher.h"

namespace {

const ::testing::Environment* const g_guard =
    ::testing::AddGlobalTestEnvironment(new AssertGuardEnvironment);

// Sends a mouse event of a type at a point; returns whether it was skipped.
bool SendMouse(MainPanel* panel, wxEventType type, int x, int y) {
    wxMouseEvent ev(type);
    ev.SetEventObject(panel);
    ev.m_x = x;
    ev.m_y = y;
    ev.m_leftDown = type == wxEVT_LEFT_DOWN;
    panel->GetEventHandler()->ProcessEvent(ev);
    return ev.GetSkipped();
}

bool Motion(MainPanel* panel, int x, int y) {
    return SendMouse(panel, wxEVT_MOTION, x, y);
}

bool Press(MainPanel* panel, int x, int y) {
    return SendMouse(panel, wxEVT_LEFT_DOWN, x, y);
}

// Sends a key press; returns whether it was skipped.
bool Key(MainPanel* panel, int code, bool shift = false) {
    wxKeyEvent ev(wxEVT_KEY_DOWN);
    ev.SetEventObject(panel);
    ev.m_keyCode = code;
    ev.m_shiftDown = shift;
    panel->GetEventHandler()->ProcessEvent(ev);
    return ev.GetSkipped();
}

// A staged panel with a number of options; each is an executable script
// that writes its option number to a marker file. With pictures, focus
// changes draw through a clipped client DC, without them they repaint.
class Options {
  public:
    explicit Options(int count, bool pictures = false) : stage(pictures, pictures) {
        marker = stage.Dir() + "/marker.log";
        for (int i = 0; i < count; ++i) {
            const wxString script = stage.Dir() + wxString::Format("/run%d.sh", i);
            WriteScript(script, wxString::Format("#!/bin/sh\necho %d >> '%s'\n", i, marker));
            panel()->AddOption("executable", "", wxString::Format("Option number %d", i),
                               wxString::Format("Description %d", i), script);
        }
        panel()->CalculateOptionLayout();
    }
    MainPanel* panel() const { return stage.panel; }
    const wxRect& Rect(int i) const { return stage.panel->m_options[i].rect; }
    bool NothingLaunched() const {
        for (int i = 0; i < 5; ++i)
            if (stage.panel->m_pids[i] != -1)
                return false;
        return true;
    }

    StagedPanel stage;
    wxString marker;

  private:
    static void WriteScript(const wxString& path, const wxString& text) {
        FILE* f = fopen(path.utf8_str(), "wb");
        ASSERT_TRUE(f);
        fputs(text.utf8_str(), f);
        fclose(f);
        chmod(path.utf8_str(), 0755);
    }
};

bool IsCursor(const wxCursor& cursor, const wxCursor& expected) {
    return cursor.IsOk() && cursor.GetRefData() == expected.GetRefData();
}

} // namespace

// Left and top edges are inside, right and bottom edges (x+w, y+h) outside;
// the 20-pixel gaps and everything right of the options hit nothing.
TEST(HitTest, EdgesAndGaps) {
    Options o(3);
    MainPanel* p = o.panel();
    for (int i = 0; i < 3; ++i) {
        const wxRect& r = o.Rect(i);
        SCOPED_TRACE("option " + std::to_string(i));
        EXPECT_EQ(p->HitTest(r.x, r.y), i);
        EXPECT_EQ(p->HitTest(r.x + r.width - 1, r.y + r.height - 1), i);
        EXPECT_EQ(p->HitTest(r.x + r.width / 2, r.y + r.height / 2), i);
        EXPECT_EQ(p->HitTest(r.x + r.width, r.y), -1);
        EXPECT_EQ(p->HitTest(r.x, r.y + r.height), -1);
        EXPECT_EQ(p->HitTest(r.x - 1, r.y), -1);
        EXPECT_EQ(p->HitTest(r.x, r.y - 1), -1);
        EXPECT_EQ(p->HitTest(r.x, r.y + r.height + 19), -1);
    }
    EXPECT_EQ(p->HitTest(o.Rect(0).x, o.Rect(0).y + o.Rect(0).height + 20), 1);
    EXPECT_EQ(p->HitTest(0, 0), -1);
    EXPECT_EQ(p->HitTest(700, 120), -1);
    EXPECT_EQ(p->HitTest(-5, -5), -1);

    // Only slots below the option count are tested, in index order.
    p->m_options[3].rect = wxRect(600, 300, 50, 50);
    EXPECT_EQ(p->HitTest(610, 310), -1);
    p->m_options[2].rect = o.Rect(1);
    EXPECT_EQ(p->HitTest(o.Rect(1).x + 1, o.Rect(1).y + 1), 1);
}

TEST(HitTest, MotionFocusesWhatIsHit) {
    Options o(3);
    MainPanel* p = o.panel();
    struct Step {
        int x, y, focus;
    };
    const wxRect r0 = o.Rect(0), r1 = o.Rect(1), r2 = o.Rect(2);
    const std::vector<Step> steps = {
        {r0.x, r0.y, 0},
        {r0.x + r0.width, r0.y, -1},
        {r1.x + r1.width - 1, r1.y + r1.height - 1, 1},
        {r1.x, r1.y + r1.height, -1},
        {r2.x + 3, r2.y + 3, 2},
        {r2.x + 3, r2.y + r2.height + 10, -1},
        {r0.x + 1, r0.y + 1, 0},
        {r2.x + 1, r2.y + 1, 2},
        {900, 600, -1},
    };
    for (const Step& s : steps) {
        EXPECT_FALSE(Motion(p, s.x, s.y)) << "motion events are not skipped";
        EXPECT_EQ(p->m_focusedOption, s.focus) << "at " << s.x << "," << s.y;
    }
}

// The key table: option count, focus before, key, shift, focus after.
TEST(Keys, Table) {
    struct Row {
        int count, before, code;
        bool shift;
        int after;
    };
    const int kLetter = 'A';
    const std::vector<Row> rows = {
        // No options: nothing can take the focus.
        {0, -1, WXK_LEFT, false, -1},
        {0, -1, WXK_UP, false, -1},
        {0, -1, WXK_TAB, true, -1},
        {0, -1, WXK_RIGHT, false, -1},
        {0, -1, WXK_DOWN, false, -1},
        {0, -1, WXK_TAB, false, -1},
        {0, -1, WXK_NUMPAD_RIGHT, false, -1},
        {0, -1, WXK_ESCAPE, false, -1},
        // One option: both directions land on it and stay there.
        {1, -1, WXK_LEFT, false, 0},
        {1, -1, WXK_RIGHT, false, 0},
        {1, -1, WXK_TAB, false, 0},
        {1, -1, WXK_TAB, true, 0},
        {1, 0, WXK_LEFT, false, 0},
        {1, 0, WXK_UP, false, 0},
        {1, 0, WXK_RIGHT, false, 0},
        {1, 0, WXK_DOWN, false, 0},
        {1, 0, WXK_TAB, false, 0},
        {1, 0, WXK_TAB, true, 0},
        {1, 0, WXK_ESCAPE, false, -1},
        {1, 0, WXK_NUMPAD_ENTER, false, 0},
        {1, -1, WXK_NUMPAD_TAB, false, -1},
        {1, -1, kLetter, false, -1},
        // Five options: back from none or the first wraps to the last,
        // forward from none or the last wraps to the first.
        {5, -1, WXK_LEFT, false, 4},
        {5, 0, WXK_LEFT, false, 4},
        {5, 2, WXK_LEFT, false, 1},
        {5, 2, WXK_UP, false, 1},
        {5, 0, WXK_UP, false, 4},
        {5, 3, WXK_NUMPAD_LEFT, false, 2},
        {5, 0, WXK_NUMPAD_LEFT, false, 4},
        {5, 3, WXK_NUMPAD_UP, false, 2},
        {5, -1, WXK_NUMPAD_UP, false, 4},
        {5, 3, WXK_TAB, true, 2},
        {5, 0, WXK_TAB, true, 4},
        {5, -1, WXK_TAB, true, 4},
        {5, 2, WXK_LEFT, true, 1},
        {5, 0, WXK_LEFT, true, 4},
        {5, -1, WXK_RIGHT, false, 0},
        {5, 2, WXK_RIGHT, false, 3},
        {5, 4, WXK_RIGHT, false, 0},
        {5, 2, WXK_DOWN, false, 3},
        {5, 4, WXK_DOWN, false, 0},
        {5, 1, WXK_NUMPAD_RIGHT, false, 2},
        {5, 4, WXK_NUMPAD_RIGHT, false, 0},
        {5, 1, WXK_NUMPAD_DOWN, false, 2},
        {5, -1, WXK_NUMPAD_DOWN, false, 0},
        {5, -1, WXK_TAB, false, 0},
        {5, 2, WXK_TAB, false, 3},
        {5, 4, WXK_TAB, false, 0},
        {5, 2, WXK_RIGHT, true, 3},
        {5, 2, WXK_ESCAPE, false, -1},
        {5, -1, WXK_ESCAPE, false, -1},
        {5, 2, WXK_NUMPAD_ENTER, false, 2},
        {5, -1, WXK_NUMPAD_ENTER, false, -1},
        {5, 2, WXK_NUMPAD_TAB, false, 2},
        {5, 2, WXK_NUMPAD_TAB, true, 2},
        {5, -1, WXK_NUMPAD_TAB, false, -1},
        {5, 2, kLetter, false, 2},
        {5, -1, kLetter, false, -1},
        {5, 2, WXK_SPACE, false, 2},
        {5, 2, WXK_HOME, false, 2},
    };
    Options none(0), one(1, true), five(5, true);
    Options* panels[] = {&none, &one, &five};
    for (const Row& row : rows) {
        Options& o = *panels[row.count == 0 ? 0 : row.count == 1 ? 1 : 2];
        ASSERT_EQ(o.panel()->m_optionCount, row.count);
        o.panel()->m_focusedOption = row.before;
        EXPECT_TRUE(Key(o.panel(), row.code, row.shift)) << "key events are skipped";
        EXPECT_EQ(o.panel()->m_focusedOption, row.after)
            << "count " << row.count << ", before " << row.before << ", key " << row.code
            << (row.shift ? " with shift" : "");
    }
    for (const Options* o : panels)
        EXPECT_TRUE(o->NothingLaunched());
}

TEST(Keys, ReturnLaunchesTheFocusedOptionOnly) {
    Options o(3);
    MainPanel* p = o.panel();
    CapturedLog log;
    EXPECT_TRUE(Key(p, WXK_RETURN));
    EXPECT_TRUE(o.NothingLaunched()) << "Return without focus";
    p->m_focusedOption = 1;
    EXPECT_TRUE(Key(p, WXK_NUMPAD_ENTER));
    EXPECT_TRUE(o.NothingLaunched()) << "keypad Enter";
    EXPECT_TRUE(Key(p, WXK_RETURN));
    EXPECT_NE(p->m_pids[1], -1);
    EXPECT_EQ(p->m_pids[0], -1);
    EXPECT_EQ(p->m_pids[2], -1);
    EXPECT_EQ(p->m_focusedOption, 1);
    EXPECT_EQ(WaitForLines(o.marker, 1), "1\n");
    EXPECT_TRUE(log.messages.empty());
}

TEST(Focus, RefusalsLeaveTheState) {
    Options o(3);
    MainPanel* p = o.panel();
    EXPECT_FALSE(p->FocusOption(-1)) << "already none";
    EXPECT_TRUE(p->FocusOption(1));
    EXPECT_EQ(p->m_focusedOption, 1);
    for (int refused : {1, 3, 4, 5, 100, -2, -100}) {
        EXPECT_FALSE(p->FocusOption(refused)) << refused;
        EXPECT_EQ(p->m_focusedOption, 1) << refused;
    }
    EXPECT_TRUE(p->FocusOption(2));
    EXPECT_TRUE(p->FocusOption(0));
    EXPECT_TRUE(p->FocusOption(-1));
    EXPECT_EQ(p->m_focusedOption, -1);

    Options none(0);
    EXPECT_FALSE(none.panel()->FocusOption(0));
    EXPECT_EQ(none.panel()->m_focusedOption, -1);
}

// The pointer's cursor changes only when the option under it differs from
// the focused one: a hand over an option, the default elsewhere.
TEST(Focus, CursorFollowsChangesOfTheHitOnly) {
    Options o(3);
    MainPanel* p = o.panel();
    const wxCursor sentinel(wxCURSOR_CROSS);
    const wxRect r0 = o.Rect(0), r1 = o.Rect(1);

    p->SetCursor(sentinel);
    Motion(p, 900, 600); // nothing hit, nothing focused
    EXPECT_TRUE(IsCursor(p->GetCursor(), sentinel));

    Motion(p, r0.x + 2, r0.y + 2);
    EXPECT_TRUE(IsCursor(p->GetCursor(), p->m_handCursor));
    EXPECT_EQ(p->m_focusedOption, 0);

    p->SetCursor(sentinel);
    Motion(p, r0.x + 5, r0.y + 5); // same option
    EXPECT_TRUE(IsCursor(p->GetCursor(), sentinel));

    Motion(p, r1.x + 5, r1.y + 5); // straight onto the next one
    EXPECT_TRUE(IsCursor(p->GetCursor(), p->m_handCursor));
    EXPECT_EQ(p->m_focusedOption, 1);

    Motion(p, r1.x, r1.y + r1.height + 5); // into the gap
    EXPECT_FALSE(p->GetCursor().IsOk());
    EXPECT_EQ(p->m_focusedOption, -1);

    // The keyboard moves the focus onto option 1; the pointer then lands on
    // it: the hit equals the focus, the cursor stays as it was.
    Key(p, WXK_RIGHT);
    Key(p, WXK_RIGHT);
    ASSERT_EQ(p->m_focusedOption, 1);
    p->SetCursor(sentinel);
    Motion(p, r1.x + 3, r1.y + 3);
    EXPECT_TRUE(IsCursor(p->GetCursor(), sentinel));
    EXPECT_EQ(p->m_focusedOption, 1);

    // Keyboard focus on 1, pointer moves out into nothing: focus and cursor
    // both change.
    Motion(p, 900, 600);
    EXPECT_FALSE(p->GetCursor().IsOk());
    EXPECT_EQ(p->m_focusedOption, -1);
}

TEST(Press, LaunchesTheOptionUnderThePointerWhateverIsFocused) {
    Options o(3);
    MainPanel* p = o.panel();
    CapturedLog log;
    const wxRect r0 = o.Rect(0), r2 = o.Rect(2);

    // Outside every option: nothing.
    EXPECT_FALSE(Press(p, r0.x, r0.y + r0.height + 10)) << "press events are not skipped";
    EXPECT_FALSE(Press(p, 900, 600));
    EXPECT_FALSE(Press(p, r0.x + r0.width, r0.y));
    EXPECT_TRUE(o.NothingLaunched());

    // Option 2 focused by the keyboard, the press lands on option 0.
    p->m_focusedOption = 2;
    EXPECT_FALSE(Press(p, r0.x, r0.y));
    EXPECT_NE(p->m_pids[0], -1);
    EXPECT_EQ(p->m_pids[2], -1);
    EXPECT_EQ(p->m_focusedOption, 2) << "a press does not move the focus";
    EXPECT_EQ(WaitForLines(o.marker, 1), "0\n");

    // No focus, the press lands on option 2's last pixel.
    p->m_focusedOption = -1;
    EXPECT_FALSE(Press(p, r2.x + r2.width - 1, r2.y + r2.height - 1));
    EXPECT_NE(p->m_pids[2], -1);
    EXPECT_EQ(WaitForLines(o.marker, 2), "0\n2\n");
    EXPECT_EQ(p->m_pids[1], -1);
    EXPECT_TRUE(log.messages.empty());
}

// Keys typed on the X server reach the panel's handler: Tab and the arrows
// move the focus in the real event path, Shift+Tab steps back.
TEST(Keys, RealKeyPressesReachThePanel) {
    Options o(3);
    MainPanel* p = o.panel();
    // Without a window manager raising the frame gives it the keyboard focus;
    // keys typed before the X server has done so would be lost.
    o.stage.frame->Raise();
    p->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return o.stage.frame->IsActive() && wxWindow::FindFocus() == p; }))
        << "the frame never got the keyboard focus";
    wxUIActionSimulator sim;
    // Park the pointer over the panel, away from the options.
    sim.MouseMove(p->ClientToScreen(wxPoint(800, 600)));
    Settle();
    ASSERT_EQ(p->m_focusedOption, -1);

    struct Press {
        int code, modifiers, after;
    };
    const std::vector<Press> presses = {
        {WXK_TAB, wxMOD_NONE, 0},   {WXK_TAB, wxMOD_NONE, 1},     {WXK_DOWN, wxMOD_NONE, 2},
        {WXK_RIGHT, wxMOD_NONE, 0}, {WXK_TAB, wxMOD_SHIFT, 2},    {WXK_UP, wxMOD_NONE, 1},
        {WXK_LEFT, wxMOD_NONE, 0},  {WXK_ESCAPE, wxMOD_NONE, -1},
    };
    for (const Press& k : presses) {
        sim.Char(k.code, k.modifiers);
        // A key takes milliseconds; the base is shorter than elsewhere so that
        // a run whose keys all go astray still ends within the test's timeout.
        WaitUntil([&] { return p->m_focusedOption == k.after; }, 10000);
        EXPECT_EQ(p->m_focusedOption, k.after)
            << "key " << k.code << (k.modifiers ? " with shift" : "");
    }
    EXPECT_TRUE(o.NothingLaunched());
}
