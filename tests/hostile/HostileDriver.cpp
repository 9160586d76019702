// Starts the real program in an edition folder and uses it as a reader
// would, from outside its process, reporting on stdout how it behaved.
//
//   hostile_driver case PROGRAM FOLDER [--web] [--no-http] [--expect-spoken] [--pictures] [--scroll N]
//       [--idle-check]
//       one short visit: narration started and stopped on the first words,
//       a translation opened and closed, keys, wheel, scroll bar, chapters,
//       translation menus, optionally the web-page commands, then Alt+F4.
//       --no-http takes the "http" handler out of the registry for the run;
//       --expect-spoken gives the first words longer to turn green;
//       --pictures reports whether the second chapter's page shows its picture;
//       --scroll sends N more line steps, each of which saves the position;
//       --idle-check waits a while after the narration's stop, between two
//       report lines, for the runner to read the program's processor time.
//       Reported besides: start-up and close times, where the first words
//       stood when the window opened, and peak memory.
//   hostile_driver demo PROGRAM FOLDER
//       reading aloud on the demo edition: the first fragment turns green
//       after a right-click on it (how soon is reported), the green moves on
//       to the next fragment, a left-click on a translated piece opens a
//       balloon, and a second right-click stops the narration and leaves no
//       green.
//   hostile_driver pair PROGRAM FOLDER STEPS STARTS
//       two copies page up and down through the book at once, STEPS pages
//       each, each page saving its place, while a third starts STARTS times
//       (each must open at a saved place, not at the top); then one copy
//       jumps to a chapter, the last place written, and the next start must
//       show that page.
// All of them are tests and share the machine with others: they judge hangs and
// results, not speed (ProgramSession::Patient).
//   hostile_driver soak PROGRAM FOLDER SECONDS SEED
//       random use for the given time, with the program's memory and handle
//       count printed every ten seconds.
//   hostile_driver exits PROGRAM FOLDER RUNS
//       the program started RUNS times, each time a right-click on the first
//       words and a close 0, 50, 200 or 1000 ms later, in turn: every run
//       must end with exit code 0; the median and the worst time from the
//       close to the end of the process are printed, and how many runs took
//       over the second a close may take. As a test it judges hangs and
//       results only, like case and demo.
//   hostile_driver pages PROGRAM FOLDER [--save PREFIX]
//       the pages a reader sees first: the top of the book, each chapter's
//       page and a few page and line steps from there, and the book's end
//       and a line and a page up from it, each reported as a
//       digest of the client area's pixels and the time the step kept the
//       window from answering (its message, its paint and a round trip).
//       Two builds compared page by page show whether they draw alike;
//       --save writes each page to PREFIX + its name + ".ppm" as well.
//
// Lines of the report are "name=value"; every lapse is a "fail=" line, and
// the exit code is 0 only when there is none.
#include <windows.h>

#include <mmsystem.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSession.h"
#include "app/Application.h"
#include "tests/harness/SavedHttpHandler.h"
#include "tests/harness/SettingsFiles.h"

namespace {

const wchar_t PurchaseCaption[] = L"Harrowdene CD";
const COLORREF SpokenColor = RGB(0, 159, 0);
const COLORREF BalloonColor = RGB(255, 255, 223);

// How long the program is watched for processor time after a stop.
constexpr DWORD IdleCheckMilliseconds = 1500;

void Report(const char* name, const std::string& value)
{
    std::printf("%s=%s\n", name, value.c_str());
    std::fflush(stdout);
}

// Processes the program started, by their names.
std::vector<std::wstring> ChildProcesses(DWORD parent)
{
    std::vector<std::wstring> names;
    KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.Get() == INVALID_HANDLE_VALUE)
        return names;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ParentProcessID == parent)
            names.push_back(entry.szExeFile);
    return names;
}

// Closes whatever the program opened besides its window. The purchase
// dialog is an outcome the caller judges; any other window is reported.
void HandleDialogs(ProgramSession& session, const char* step, bool& purchaseSeen)
{
    for (const std::wstring& caption : session.CloseOtherWindows()) {
        if (caption == PurchaseCaption)
            purchaseSeen = true;
        else
            Report("window", std::string(step) + ": \"" + Narrow(caption) + "\"");
    }
}

// Closes whatever the program still shows besides its window, reports
// whether that was the purchase dialog, and closes the program.
bool CloseSession(ProgramSession& session, const char* step, bool& purchase)
{
    HandleDialogs(session, step, purchase);
    Report("purchase_dialog", purchase ? "1" : "0");
    if (!session.CloseAndWait())
        return false;
    Report("exit", "0");
    return true;
}

// Every failure of the run, one line each; the exit code of the driver.
int ReportFailures(ProgramSession& session)
{
    for (const std::string& failure : session.Failures())
        Report("fail", failure);
    return session.Failures().empty() ? 0 : 1;
}

// A point on the first words of the page: the title paragraph, which holds
// the first narration fragment and a translated piece.
// The first paint may still be on its way, so a blank page is looked at
// again for a while.
bool FindFirstWords(HWND window, POINT& at)
{
    // The screen holds what lay there before until the window's first
    // paint, and a paint under way shows part of a page: a place counts once
    // nothing waits to be painted and two looks in a row agree.
    const DWORD start = GetTickCount();
    bool seen = false;
    POINT last = {};
    do {
        POINT dark = {};
        const bool painted = GetUpdateRect(window, nullptr, FALSE) == FALSE;
        const bool found = painted && ClientCapture(window).FirstDark(dark);
        if (found && seen && dark.x == last.x && dark.y == last.y)
            break;
        seen = found;
        last = dark;
        Sleep(100);
    } while (GetTickCount() - start < 3000);
    if (!seen)
        return false;
    at.x = last.x + 3;
    at.y = last.y + 6;
    return true;
}

// Whether green seen on the window lies over the clicked words: the green
// covers the ink of the letters; the click may have been just below or
// beside it, on the same line.
bool GreenOverWords(const RECT& green, POINT words)
{
    RECT line = green;
    InflateRect(&line, 4, (line.bottom - line.top) / 2);
    return PtInRect(&line, words) != FALSE;
}

struct CaseOptions {
    bool web = false;
    bool noHttp = false;
    bool expectSpoken = false;
    bool idleCheck = false;
    bool pictures = false;
    unsigned long scrollSteps = 0;
};

// Whether the demo edition's second picture shows on the page the second
// chapter opens at (the only picture a chapter's page shows), with the
// colourful pixels seen there. The page may be painted a little after the
// jump, so it is looked at for a while.
bool SecondChapterPicture(ProgramSession& session, int& pixels)
{
    const int PicturePixels = 5000; // far more than the text's coloured letters
    session.Send("go to the second chapter", WM_COMMAND, CommandChapterFirst + 1, 0);
    pixels = 0;
    const DWORD start = GetTickCount();
    while (pixels < PicturePixels && GetTickCount() - start < 1500 && session.Alive()) {
        pixels = std::max(pixels, ClientCapture(session.Window()).CountColourful(SpokenColor));
        Sleep(pixels < PicturePixels ? 100 : 0);
    }
    return pixels >= PicturePixels;
}

// How long after a left-click the balloon's fill shows, or "none" when no
// balloon shows within 2 s (the piece may have no translation).
std::string BalloonShown(ProgramSession& session, DWORD since)
{
    while (session.Alive()) {
        if (ClientCapture(session.Window()).CountColor(BalloonColor) >= 100)
            return std::to_string(GetTickCount() - since);
        if (GetTickCount() - since >= 2000)
            break;
        Sleep(5);
    }
    return "none";
}

int RunCase(const std::wstring& program, const std::wstring& folder, const CaseOptions& options)
{
    // Taken away for the run and put back after it.
    std::unique_ptr<SavedHttpHandler> handler;
    if (options.noHttp) {
        handler = std::make_unique<SavedHttpHandler>();
        handler->Remove();
        bool registered = false;
        SavedHttpHandler::Registered(registered);
        Report("http_handler", registered ? "still registered" : "none");
    }
    Report("wave_devices", std::to_string(waveOutGetNumDevs()));

    ProgramSession session;
    bool purchase = false;
    const DWORD began = GetTickCount();
    if (!session.Start(program, folder) || !session.WaitForWindow(30000, 3000)) {
        Report("window", "0");
    } else {
        Report("window", "1");
        Report("startup_ms", std::to_string(GetTickCount() - began));
        HWND window = session.Window();
        uint64_t peakWorkingSet = 0;
        uint64_t peakCommit = 0;
        session.Peaks(peakWorkingSet, peakCommit); // what start-up alone committed
        wchar_t title[128] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(window, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(title), SMTO_NORMAL,
                            ProgramSession::AnswerMilliseconds, &copied);
        Report("title", Narrow(title));
        HandleDialogs(session, "at start", purchase);

        POINT words = {};
        const bool text = FindFirstWords(window, words);
        Report("text", text ? "1" : "0");
        // Where the view opened: the saved position moves the first words.
        Report("first_words", text ? std::to_string(words.x) + "," + std::to_string(words.y) : "none");
        if (!text) {
            RECT client = {};
            GetClientRect(window, &client);
            words.x = client.right / 3;
            words.y = 40;
        }

        // Narration: the dialog comes from the playback thread, so the main
        // window keeps answering while it is open.
        session.Click("right-click", WM_RBUTTONDOWN, WM_RBUTTONUP, words);
        bool spoken = false;
        bool spokenOnWords = false;
        const DWORD clicked = GetTickCount();
        // A case whose first words are to speak is given until a hang would
        // show; in the others green is only looked for, not required.
        const DWORD spokenWait = options.expectSpoken ? 15000 : 2500;
        while (GetTickCount() - clicked < spokenWait && session.Alive()) {
            if (session.WaitForDialog(PurchaseCaption, 100) != nullptr) {
                Report("dialog_ms", std::to_string(GetTickCount() - clicked));
                break;
            }
            RECT green = {};
            if (ClientCapture(window).ColorBounds(SpokenColor, green)) {
                spoken = true;
                spokenOnWords = GreenOverWords(green, words);
                break;
            }
        }
        HandleDialogs(session, "after the right-click", purchase);
        Report("spoken", spoken ? "1" : "0");
        Report("spoken_on_words", spokenOnWords ? "1" : "0");
        session.Click("second right-click", WM_RBUTTONDOWN, WM_RBUTTONUP, words);
        session.Send("round trip", WM_NULL);
        // Narration is over: the runner reads the program's processor time
        // between these two lines, which no thread should keep busy.
        if (options.idleCheck) {
            Report("idle_from", "1");
            Sleep(IdleCheckMilliseconds);
            Report("idle_to", "1");
        }

        // A translation balloon opened and closed, then a click beside the text.
        const DWORD leftClicked = GetTickCount();
        session.Click("left-click", WM_LBUTTONDOWN, WM_LBUTTONUP, words);
        Report("balloon_ms", BalloonShown(session, leftClicked));
        session.Click("second left-click", WM_LBUTTONDOWN, WM_LBUTTONUP, words);
        session.Click("left-click in the margin", WM_LBUTTONDOWN, WM_LBUTTONUP, POINT{2, 2});

        const struct {
            const char* what;
            UINT message;
            WPARAM wParam;
        } input[] = {
            {"Page Down", WM_KEYDOWN, VK_NEXT},  {"Down", WM_KEYDOWN, VK_DOWN},
            {"Up", WM_KEYDOWN, VK_UP},           {"Page Up", WM_KEYDOWN, VK_PRIOR},
            {"End", WM_KEYDOWN, VK_END},         {"a typed letter", WM_CHAR, 'q'},
            {"wheel towards", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))},
            {"wheel away", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA)},
            {"scroll bar line", WM_VSCROLL, SB_LINEDOWN},
            {"scroll bar page", WM_VSCROLL, SB_PAGEDOWN},
            {"scroll bar thumb", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50)},
        };
        for (const auto& step : input)
            session.Send(step.what, step.message, step.wParam, 0);
        for (WPARAM t = 0; t < 4; t++) {
            session.Send("translation on/off", WM_COMMAND, CommandTranslationFirst + t, 0);
            session.Send("translation on/off", WM_COMMAND, CommandTranslationFirst + t, 0);
        }
        for (WPARAM c = 8; c != static_cast<WPARAM>(-1); c--)
            session.Send("go to chapter", WM_COMMAND, CommandChapterFirst + c, 0);
        session.Click("left-click after the chapters", WM_LBUTTONDOWN, WM_LBUTTONUP, words);
        HandleDialogs(session, "after keys and menus", purchase);
        int pixels = 0;
        if (options.pictures) {
            Report("picture", SecondChapterPicture(session, pixels) ? "1" : "0");
            Report("picture_pixels", std::to_string(pixels));
        }
        const DWORD flood = GetTickCount();
        for (unsigned long i = 0; i < options.scrollSteps; i++)
            if (!session.Send(("scroll step " + std::to_string(i + 1)).c_str(), WM_KEYDOWN, VK_DOWN, 0))
                break;
        if (options.scrollSteps > 0)
            Report("scroll_ms", std::to_string(GetTickCount() - flood));

        if (options.web) {
            session.Send("dictionary page", WM_COMMAND, CommandDictionary, 0);
            session.Send("audio book page", WM_COMMAND, CommandAboutAudioBook, 0);
            session.Send("glossary page", WM_COMMAND, CommandDictionaryExtra + 49, 0);
            Sleep(500);
            std::string started;
            for (const std::wstring& name : ChildProcesses(session.ProcessId()))
                started += (started.empty() ? "" : ",") + Narrow(name);
            Report("started_processes", started.empty() ? "none" : started);
        }

        session.Send("last round trip", WM_NULL);
        if (session.Peaks(peakWorkingSet, peakCommit)) {
            Report("peak_working_set_kb", std::to_string(peakWorkingSet / 1024));
            Report("peak_commit_kb", std::to_string(peakCommit / 1024));
        }
        if (CloseSession(session, "before the close", purchase))
            Report("exit_ms", std::to_string(session.CloseMilliseconds()));
    }
    return ReportFailures(session);
}

// Green seen on the window, and when, counted from the right-click.
struct Sighting {
    DWORD after;
    RECT bounds;
};

std::string Describe(const Sighting& s)
{
    return std::to_string(s.after) + "ms@" + std::to_string(s.bounds.left) + "," + std::to_string(s.bounds.top) +
           "-" + std::to_string(s.bounds.right) + "," + std::to_string(s.bounds.bottom);
}

// Whether text in `later` comes after text in `earlier` when reading: on a
// lower line, or further right on the same one.
bool ReadsBefore(const RECT& earlier, const RECT& later)
{
    if (later.top >= earlier.bottom)
        return true;
    const bool sameLine = later.top < earlier.bottom && earlier.top < later.bottom;
    return sameLine && later.left >= earlier.right;
}

int RunDemo(const std::wstring& program, const std::wstring& folder)
{
    // The sound device plays faster than real time, so a fragment may be
    // green for a few tens of milliseconds only: the window is looked at
    // often, and only its upper part, where the first fragments are.
    const DWORD PollMilliseconds = 20;
    const DWORD WatchMilliseconds = 8000;

    // A new reader's start, at the top of the book: earlier runs in this
    // prefix may have saved a shift.
    DeleteSettings();

    ProgramSession session;
    if (!session.Start(program, folder) || !session.WaitForWindow(30000, 3000)) {
        ReportFailures(session);
        return 1;
    }
    HWND window = session.Window();
    for (const std::wstring& caption : session.CloseOtherWindows())
        session.Fail("a window \"" + Narrow(caption) + "\" opened at start");

    POINT words = {};
    RECT client = {};
    GetClientRect(window, &client);
    const int band = static_cast<int>(client.bottom) / 2;
    if (!FindFirstWords(window, words))
        session.Fail("no text on the page");
    else if (ClientCapture(window).CountColor(SpokenColor) > 0)
        session.Fail("green on the page before any narration");

    std::vector<Sighting> sightings;
    bool moved = false;
    if (session.Failures().empty()) {
        session.Click("right-click on the first fragment", WM_RBUTTONDOWN, WM_RBUTTONUP, words);
        const DWORD clicked = GetTickCount();
        unsigned looks = 0;
        while (!moved && GetTickCount() - clicked < WatchMilliseconds && session.Alive()) {
            const DWORD now = GetTickCount() - clicked;
            RECT green = {};
            RECT common = {};
            looks++;
            const bool seen = ClientCapture(window, band).ColorBounds(SpokenColor, green);
            if (seen && !sightings.empty() && IntersectRect(&common, &sightings.front().bounds, &green)) {
                // The first fragment caught while being painted or erased.
                UnionRect(&sightings.front().bounds, &sightings.front().bounds, &green);
            } else if (seen) {
                sightings.push_back(Sighting{now, green});
                moved = sightings.size() > 1;
            }
            Sleep(PollMilliseconds);
        }
        Report("looks", std::to_string(looks) + " in " + std::to_string(GetTickCount() - clicked) + " ms");
        std::string seen;
        for (const Sighting& s : sightings)
            seen += (seen.empty() ? "" : " ") + Describe(s);
        Report("green", seen.empty() ? "none" : seen);

        if (sightings.empty()) {
            session.Fail("no green within " + std::to_string(WatchMilliseconds) + " ms of the right-click");
        } else {
            const Sighting& first = sightings.front();
            if (!GreenOverWords(first.bounds, words))
                session.Fail("the first green (" + Describe(first) + ") is not over the clicked words at " +
                             std::to_string(words.x) + "," + std::to_string(words.y));
            if (!moved)
                session.Fail("the green did not move within " + std::to_string(WatchMilliseconds) + " ms");
            else if (!ReadsBefore(first.bounds, sightings[1].bounds))
                session.Fail("the green moved from " + Describe(first) + " to " + Describe(sightings[1]) +
                             ", which is not further on in the text");
        }
    }

    if (moved) {
        // The title is a translated piece; narration goes on meanwhile.
        if (ClientCapture(window).CountColor(BalloonColor) > 0)
            session.Fail("the balloon's fill on the page before the left-click");
        session.Click("left-click on a translated piece", WM_LBUTTONDOWN, WM_LBUTTONUP, words);
        int balloon = 0;
        const DWORD clicked = GetTickCount();
        while (balloon == 0 && GetTickCount() - clicked < 5000) {
            balloon = ClientCapture(window).CountColor(BalloonColor);
            Sleep(PollMilliseconds);
        }
        Report("balloon_pixels", std::to_string(balloon));
        if (balloon < 100)
            session.Fail("no balloon within 5 s of the left-click (" + std::to_string(balloon) + " pixels of its fill)");

        session.Click("right-click to stop", WM_RBUTTONDOWN, WM_RBUTTONUP, words);
        const DWORD stopped = GetTickCount();
        // Gone within a second, and not back: a narration still running
        // would colour its next fragment well within the second after.
        DWORD clearSince = 0;
        bool clear = false;
        while (GetTickCount() - stopped < 3000) {
            const bool green = ClientCapture(window).CountColor(SpokenColor) > 0;
            if (green) {
                if (clear) {
                    session.Fail("green came back " + std::to_string(GetTickCount() - stopped) +
                                 " ms after the stop");
                    break;
                }
                if (GetTickCount() - stopped > 1000) {
                    session.Fail("green still on the page 1 s after the stop");
                    break;
                }
            } else if (!clear) {
                clear = true;
                clearSince = GetTickCount() - stopped;
            }
            Sleep(50);
        }
        Report("clear_after_stop_ms", clear ? std::to_string(clearSince) : std::string("never"));
    }

    bool purchase = false;
    CloseSession(session, "after the stop", purchase);
    return ReportFailures(session);
}

// The page once it has stopped changing: the first paint may come a little
// after the window or the move.
ClientCapture SettledPicture(ProgramSession& session)
{
    POINT words = {};
    FindFirstWords(session.Window(), words);
    ClientCapture last(session.Window());
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000;) {
        Sleep(200);
        ClientCapture now(session.Window());
        if (now == last)
            break;
        last = now;
    }
    return last;
}

// The page a new start of the program shows.
bool StartAndLook(ProgramSession& session, const std::wstring& program, const std::wstring& folder,
                  std::atomic<bool>* pause, ClientCapture& page)
{
    if (!session.Start(program, folder) || !session.WaitForWindow(30000, 3000))
        return false;
    // The saved place has been read before the window has its title.
    if (pause != nullptr)
        *pause = true;
    page = SettledPicture(session);
    return session.CloseAndWait();
}

int RunPair(const std::wstring& program, const std::wstring& folder, unsigned long steps, unsigned long starts)
{
    DeleteSettings();

    ProgramSession alone;
    ProgramSession first;
    ProgramSession second;
    ClientCapture top(nullptr);
    std::vector<std::string> failures;
    if (!StartAndLook(alone, program, folder, nullptr, top) || !first.Start(program, folder) ||
        !second.Start(program, folder) || !first.WaitForWindow(30000, 3000) || !second.WaitForWindow(30000, 3000))
        failures.push_back("the copies did not come up");
    // Away from the top, so that a start that opens there shows it.
    first.Send("go to a chapter", WM_COMMAND, CommandChapterFirst + 2, 0);
    second.Send("go to a chapter", WM_COMMAND, CommandChapterFirst + 6, 0);
    std::atomic<bool> pause{false};
    const auto page = [&](ProgramSession* session) {
        for (unsigned long i = 0; i < steps; i++) {
            while (pause)
                Sleep(1);
            if (!session->Send("page", WM_KEYDOWN, (i / 10) % 2 == 0 ? VK_NEXT : VK_PRIOR, 0))
                break;
        }
    };
    const DWORD flood = GetTickCount();
    std::thread pagingFirst(page, &first);
    std::thread pagingSecond(page, &second);
    unsigned long atTop = 0;
    for (unsigned long i = 0; i < starts && failures.empty(); i++) {
        ProgramSession third;
        ClientCapture shown(nullptr);
        if (!StartAndLook(third, program, folder, &pause, shown))
            failures.push_back("a start during the paging did not come up or close");
        atTop += shown == top ? 1 : 0;
        pause = false;
    }
    pagingFirst.join();
    pagingSecond.join();
    Report("paging_ms", std::to_string(GetTickCount() - flood));
    Report("starts_at_top", std::to_string(atTop) + " of " + std::to_string(starts));
    if (atTop > 0)
        failures.push_back(std::to_string(atTop) + " starts during the paging opened at the top");

    first.CloseAndWait();
    second.Send("go to the last chapter", WM_COMMAND, CommandChapterFirst + 8, 0);
    const ClientCapture last = SettledPicture(second);
    second.CloseAndWait();
    ProgramSession next;
    ClientCapture shown(nullptr);
    if (!StartAndLook(next, program, folder, nullptr, shown))
        failures.push_back("the next start did not come up or close");
    Report("next_start", shown == last ? "the last place written" : shown == top ? "the top" : "another place");
    if (!(shown == last))
        failures.push_back("the next start does not show the last place written");

    DeleteSettings();
    for (ProgramSession* session : {&alone, &first, &second, &next})
        for (const std::string& failure : session->Failures())
            failures.push_back(failure);
    for (const std::string& failure : failures)
        Report("fail", failure);
    return failures.empty() ? 0 : 1;
}

// Random use: mostly reading moves, with narration, balloons, menus and the
// program's own modal dialogs now and then.
int RunSoak(const std::wstring& program, const std::wstring& folder, DWORD seconds, unsigned seed)
{
    ProgramSession session;
    if (!session.Start(program, folder) || !session.WaitForWindow(30000, 3000)) {
        ReportFailures(session);
        return 1;
    }
    HWND window = session.Window();
    std::mt19937 random(seed);
    RECT client = {};
    GetClientRect(window, &client);
    auto anywhere = [&]() {
        return POINT{static_cast<LONG>(random() % static_cast<unsigned>(std::max<LONG>(client.right, 1))),
                     static_cast<LONG>(random() % static_cast<unsigned>(std::max<LONG>(client.bottom, 1)))};
    };
    struct Sample {
        DWORD at;
        uint64_t privateBytes;
        uint64_t workingSet;
        DWORD handles;
    };
    std::vector<Sample> samples;
    bool purchase = false;
    unsigned long actions = 0;
    unsigned long purchases = 0;
    const DWORD start = GetTickCount();
    DWORD nextSample = start;
    while (GetTickCount() - start < seconds * 1000 && session.Alive() && session.Failures().size() < 20) {
        const unsigned pick = random() % 100;
        if (pick < 15) {
            session.Click("right-click", WM_RBUTTONDOWN, WM_RBUTTONUP, anywhere());
        } else if (pick < 35) {
            session.Click("left-click", WM_LBUTTONDOWN, WM_LBUTTONUP, anywhere());
        } else if (pick < 55) {
            static const WPARAM keys[] = {VK_NEXT, VK_PRIOR, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_SPACE};
            session.Send("key", WM_KEYDOWN, keys[random() % 7], 0);
        } else if (pick < 62) {
            session.Send("typed", WM_CHAR, 0x20 + random() % 0x5F, 0);
        } else if (pick < 75) {
            const short distance = static_cast<short>((random() % 2 == 0 ? 1 : -1) * WHEEL_DELTA);
            session.Send("wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(distance)), 0);
        } else if (pick < 80) {
            static const WORD codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION};
            session.Send("scroll bar", WM_VSCROLL, MAKEWPARAM(codes[random() % 5], random() % 200), 0);
        } else if (pick < 88) {
            session.Send("go to chapter", WM_COMMAND, CommandChapterFirst + random() % 10, 0);
        } else if (pick < 95) {
            session.Send("translation", WM_COMMAND, CommandTranslationFirst + random() % 5, 0);
        } else {
            // Modal on the window's own thread: posted, then closed like a user would.
            const WPARAM command = random() % 2 == 0 ? CommandHowToUse : CommandAbout;
            PostMessageW(window, WM_COMMAND, command, 0);
            const DWORD opened = GetTickCount();
            while (session.OtherWindows().empty() && GetTickCount() - opened < 2000)
                Sleep(20);
        }
        if (!session.OtherWindows().empty()) {
            bool seen = false;
            HandleDialogs(session, "soak", seen);
            if (seen)
                purchases++;
            purchase = purchase || seen;
        }
        actions++;
        Sleep(random() % 40);
        if (GetTickCount() >= nextSample) {
            Sample s = {GetTickCount() - start, 0, 0, 0};
            if (session.Figures(s.privateBytes, s.workingSet, s.handles)) {
                samples.push_back(s);
                std::printf("sample t=%lus private=%llu KB working=%llu KB handles=%lu actions=%lu\n",
                            static_cast<unsigned long>(s.at / 1000),
                            static_cast<unsigned long long>(s.privateBytes / 1024),
                            static_cast<unsigned long long>(s.workingSet / 1024), static_cast<unsigned long>(s.handles),
                            actions);
                std::fflush(stdout);
            }
            nextSample += 10000;
        }
    }
    Report("actions", std::to_string(actions));
    Report("purchase_dialogs", std::to_string(purchases));
    if (!session.Alive())
        session.Fail("the program ended during the run, exit code " + std::to_string(session.ExitCode()));
    else
        session.CloseAndWait();

    // Flat: the last minute's figures against those of the second minute,
    // once the book, pictures and first tracks have been read.
    if (samples.size() >= 12) {
        const Sample& early = samples[6];
        const Sample& late = samples.back();
        Report("private_kb", std::to_string(early.privateBytes / 1024) + " -> " + std::to_string(late.privateBytes / 1024));
        Report("handles", std::to_string(early.handles) + " -> " + std::to_string(late.handles));
        if (late.handles > early.handles + 20)
            session.Fail("the handle count grew from " + std::to_string(early.handles) + " to " +
                         std::to_string(late.handles));
        if (late.privateBytes > early.privateBytes + early.privateBytes / 10 + 8 * 1024 * 1024)
            session.Fail("private memory grew from " + std::to_string(early.privateBytes / 1024) + " KB to " +
                         std::to_string(late.privateBytes / 1024) + " KB");
    }
    return ReportFailures(session);
}

// Closes during narration, at several points after its start.
int RunExits(const std::wstring& program, const std::wstring& folder, unsigned runs)
{
    const DWORD delays[] = {0, 50, 200, 1000};
    const DWORD LimitMilliseconds = 1000;
    unsigned slow = 0;
    std::vector<DWORD> times;
    std::vector<std::string> failures;
    unsigned missed = 0;
    for (unsigned run = 0; run < runs;) {
        const std::string name = "run " + std::to_string(run) + ": ";
        ProgramSession session;
        POINT words = {};
        // A start-up slowed down by a busy machine is not what is measured
        // here: that run is made again.
        if (!session.Start(program, folder) || !session.WaitForWindow(30000, 3000) ||
            !FindFirstWords(session.Window(), words)) {
            Report("note", name + "no window with text, run again");
            if (++missed > runs)
                failures.push_back("the program did not come up " + std::to_string(missed) + " times");
            if (missed > runs)
                break;
            continue;
        }
        const DWORD delay = delays[run % 4];
        run++;
        session.Click("right-click", WM_RBUTTONDOWN, WM_RBUTTONUP, words);
        Sleep(delay);
        const bool dialog = !session.OtherWindows().empty();
        PostMessageW(session.Window(), WM_CLOSE, 0, 0);
        const DWORD closed = GetTickCount();
        const bool ended = WaitForSingleObject(session.Process(), ProgramSession::ExitMilliseconds) == WAIT_OBJECT_0;
        const DWORD took = GetTickCount() - closed;
        times.push_back(took);
        Report("exit_ms", std::to_string(delay) + " " + std::to_string(took) + (dialog ? " dialog" : ""));
        if (!ended)
            TerminateProcess(session.Process(), 1);
        slow += took > LimitMilliseconds ? 1 : 0;
        if (!ended)
            failures.push_back(name + "still running " + std::to_string(took) + " ms after the close");
        if (ended && session.ExitCode() != 0)
            failures.push_back(name + "exit code " + std::to_string(session.ExitCode()));
        for (const std::string& lapse : session.Failures())
            Report("note", name + lapse);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        Report("exit_ms_median_worst", std::to_string(times[times.size() / 2]) + " " + std::to_string(times.back()));
    Report("over_1s", std::to_string(slow));
    for (const std::string& failure : failures)
        Report("fail", failure);
    return failures.empty() ? 0 : 1;
}

// FNV-1a over the client area's pixels, in hexadecimal.
std::string PictureDigest(HWND window)
{
    const ClientCapture picture(window);
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < picture.Height(); y++)
        for (int x = 0; x < picture.Width(); x++) {
            hash ^= picture.At(x, y) & 0xFFFFFF;
            hash *= 1099511628211ull;
        }
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Sends one step and waits until the paint it caused is over: the window is
// valid again and answers a round trip. Returns the milliseconds it took.
DWORD TimedStep(ProgramSession& session, const char* what, UINT message, WPARAM wParam)
{
    const DWORD start = GetTickCount();
    session.Send(what, message, wParam, 0);
    RECT pending = {};
    while (GetUpdateRect(session.Window(), &pending, FALSE) && GetTickCount() - start < 10000)
        Sleep(1);
    session.Send("round trip", WM_NULL);
    return GetTickCount() - start;
}

// The client area as a binary PPM picture, for a page two builds draw
// differently.
void SavePicture(HWND window, const std::string& path)
{
    const ClientCapture picture(window);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); y++)
        for (int x = 0; x < picture.Width(); x++) {
            const COLORREF c = picture.At(x, y);
            const unsigned char rgb[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
            std::fwrite(rgb, 1, 3, file);
        }
    std::fclose(file);
}

int RunPages(const std::wstring& program, const std::wstring& folder, const std::string& dumpPrefix)
{
    ProgramSession session;
    const DWORD began = GetTickCount();
    if (!session.Start(program, folder) || !session.WaitForWindow(30000, 3000)) {
        Report("window", "0");
        return ReportFailures(session);
    }
    Report("startup_ms", std::to_string(GetTickCount() - began));
    HWND window = session.Window();
    auto page = [&](const std::string& name, const char* what, UINT message, WPARAM wParam) {
        const DWORD ms = TimedStep(session, what, message, wParam);
        // The pictures load beside the start-up and show when they are
        // ready: the page counts once it stays the same for a while.
        std::string digest = PictureDigest(window);
        for (const DWORD settle = GetTickCount(); GetTickCount() - settle < 3000;) {
            Sleep(150);
            const std::string again = PictureDigest(window);
            if (again == digest)
                break;
            digest = again;
        }
        Report(("page " + name).c_str(), digest + " " + std::to_string(ms) + " ms");
        if (!dumpPrefix.empty())
            SavePicture(window, dumpPrefix + name + ".ppm");
    };
    page("top", "to the top", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
    for (int i = 1; i <= 3; i++)
        page("top+" + std::to_string(i) + "pages", "Page Down", WM_KEYDOWN, VK_NEXT);
    for (WPARAM c = 0; c < 9; c++) {
        const std::string chapter = "chapter" + std::to_string(c + 1);
        page(chapter, "go to chapter", WM_COMMAND, CommandChapterFirst + c);
        page(chapter + "+page", "Page Down", WM_KEYDOWN, VK_NEXT);
        page(chapter + "+line", "Down", WM_KEYDOWN, VK_DOWN);
        page(chapter + "-line", "Up", WM_KEYDOWN, VK_UP);
    }
    // The end of the book, where a step up searches the whole book.
    page("end", "thumb to the end", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0x7FFF));
    page("end-line", "Up", WM_KEYDOWN, VK_UP);
    page("end-page", "Page Up", WM_KEYDOWN, VK_PRIOR);
    bool purchase = false;
    CloseSession(session, "after the pages", purchase);
    return ReportFailures(session);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"case" && argc >= 4) {
        CaseOptions options;
        for (int i = 4; i < argc; i++) {
            const std::wstring option = argv[i];
            options.web = options.web || option == L"--web";
            options.noHttp = options.noHttp || option == L"--no-http";
            options.expectSpoken = options.expectSpoken || option == L"--expect-spoken";
            options.idleCheck = options.idleCheck || option == L"--idle-check";
            options.pictures = options.pictures || option == L"--pictures";
            if (option == L"--scroll" && i + 1 < argc)
                options.scrollSteps = wcstoul(argv[++i], nullptr, 10);
        }
        ProgramSession::Patient();
        return RunCase(argv[2], argv[3], options);
    }
    if (mode == L"demo" && argc == 4) {
        ProgramSession::Patient();
        return RunDemo(argv[2], argv[3]);
    }
    if (mode == L"pair" && argc == 6) {
        ProgramSession::Patient();
        return RunPair(argv[2], argv[3], wcstoul(argv[4], nullptr, 10), wcstoul(argv[5], nullptr, 10));
    }
    if (mode == L"pages" && (argc == 4 || argc == 6) && (argc == 4 || std::wstring(argv[4]) == L"--save"))
        return RunPages(argv[2], argv[3], argc == 6 ? Narrow(argv[5]) : std::string());
    if (mode == L"soak" && argc == 6)
        return RunSoak(argv[2], argv[3], static_cast<DWORD>(wcstoul(argv[4], nullptr, 10)),
                       static_cast<unsigned>(wcstoul(argv[5], nullptr, 10)));
    if (mode == L"exits" && argc == 5) {
        ProgramSession::Patient();
        return RunExits(argv[2], argv[3], static_cast<unsigned>(wcstoul(argv[4], nullptr, 10)));
    }
    std::fprintf(stderr, "usage: hostile_driver case PROGRAM FOLDER [--web] [--no-http] [--expect-spoken] [--pictures]"
                         " [--scroll N] [--idle-check]\n"
                         "       hostile_driver demo PROGRAM FOLDER\n"
                         "       hostile_driver pair PROGRAM FOLDER STEPS STARTS\n"
                         "       hostile_driver soak PROGRAM FOLDER SECONDS SEED\n"
                         "       hostile_driver exits PROGRAM FOLDER RUNS\n"
                         "       hostile_driver pages PROGRAM FOLDER [--save PREFIX]\n");
    return 2;
}
