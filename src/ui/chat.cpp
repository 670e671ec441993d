// Text fields, the chat page with its line history, and console commands.
#include "ui/chat.h"

#include "net/client.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/utf8.h"
#include "race/race.h"
#include "render/hud.h"
#include "render/view_camera.h"
#include "sound/engine_sounds.h"
#include "track/track.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

const double chat_flood_seconds = 2;
const int scrollback_max = 950;
// Radians in a degree: 90 becomes about 1.5708.
const float degrees = 0.017453292519943295f;

// The line enters the history as line 1; the field empties.
void history_push(Menus *m)
{
    // Row 0 holds the line being typed; submitted lines start at row 1, newest first.
    std::string &text = m->chat_field.text;
    // Copies from the oldest row down, so each row is moved before it is overwritten. The line in
    // the last row drops out.
    for (int i = CHAT_HISTORY - 1; i > 1; --i)
        memcpy(m->history[i], m->history[i - 1], CHAT_LINE);
    snprintf(m->history[1], CHAT_LINE, "%s", text.c_str());
    // Stops one short of CHAT_HISTORY, since row 0 is not a submitted line.
    m->history_count = std::min(m->history_count + 1, (int)CHAT_HISTORY - 1);
    m->history[0][0] = '\0';
    text.clear();
    m->chat_field.cursor = 0;
    m->history_index = 0;
}

// Matches the start of the line and leaves `args` just past the word. Without `exact` no space is
// needed: "fov90" runs fov with "90".
bool command_is(const char *line, const char *word, bool exact, const char **args)
{
    size_t n = strlen(word);
    if (strncmp(line, word, n) != 0 || (exact && line[n] != '\0'))
        return false;
    *args = line + n;
    return true;
}

// Runs a console command; false when the word is none of them.
bool run_command(MenuContext *ctx, const char *line)
{
    // True means the word was recognised, even when the command then refused its arguments.
    // chat_submit relies on this to keep such a line in the history and away from the race server.
    Config *c = ctx->config;
    Sim *sim = ctx->sim;
    const char *args;
    const RiderSlot *watched = sim ? &sim->race.slots[sim->race.watched_slot] : nullptr;
    if (command_is(line, "savetrackinfo", true, &args)) {
        // Saving reports itself (nothing when no file could be made).
        if (sim && sim->track)
            save_track_info(*sim->track);
    } else if (command_is(line, "renderstats", true, &args)) {
        if (ctx->render_stats)
            render_stats_restart(ctx->render_stats);
        if (ctx->min_frame_time)
            *ctx->min_frame_time = 1, *ctx->max_frame_time = 0;
    } else if (command_is(line, "togglespy", true, &args)) {
        c->spy = !c->spy;
        show_message(c->spy ? "Spy mode ON" : "Spy mode OFF");
    } else if (command_is(line, "bbopt", false, &args)) {
        int n;
        if (sscanf(args, "%d", &n) == 1) {
            // The message shows the clamped number, so "bbopt -5" reports 0.
            c->billboard_optimize_lookahead = std::clamp(n, 0, 1 << 20);
            show_messagef("Billboard optimization window is now %d", c->billboard_optimize_lookahead);
        } else {
            show_message("Usage: bbopt <steps>");
        }
    } else if (command_is(line, "pipe", false, &args)) {
        if (watched && watched->rider && ctx->sounds && engine_sound_retune(ctx->sounds, sim->race.watched_slot, args))
            show_message("Pipe updated");
    } else if (command_is(line, "namedemo", false, &args)) {
        // Needs a demo being written outside a time trial.
        if (!sim || !sim->demo.out || sim->race.time_trial) {
            show_message(_("Not currently recording a demo"));
            return true;
        }
        while (*args == ' ')
            ++args;
        // The name ends at the first space: "namedemo my race" gives "my".
        std::string name(args, strcspn(args, " "));
        // The longest name let through is 1016 bytes; the seven of ".rvdemo" bring it to 1023.
        if (name.size() + 8 > 1024) {
            show_message(_("Name too long"));
            return true;
        }
        // A name that leaves the demos folder is refused: the recording is
        // renamed inside it.
        if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
            show_message(_("Usage: namedemo <name>"));
            return true;
        }
        const std::string ext = ".rvdemo";
        // "lap1" becomes "lap1.rvdemo", while a name already ending so is kept. The length is
        // tested first because a shorter name would make the subtraction wrap.
        if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            name += ext;
        // Just records the wish; nothing is renamed here.
        sim->demo.pending_rename = name;
        show_message(_("Demo name updated"));
    } else if (command_is(line, "camangle", false, &args)) {
        if (!watched || !watched->rider)
            return true;
        float yaw, pitch;
        // sscanf also accepts "nan" and "inf" as floats, so reading two values is not proof
        // enough.
        if (sscanf(args, "%f %f", &yaw, &pitch) != 2 || !std::isfinite(yaw) || !std::isfinite(pitch)) {
            show_message("Usage: camangle <yaw> <pitch>");
            return true;
        }
        if (ViewCameras *cameras = ctx->cameras) {
            cameras->free_yaw = yaw * degrees, cameras->free_pitch = pitch * degrees;
            // The turning rates go to zero with the new angles, so an earlier turn does not carry
            // on from them.
            cameras->free_yaw_rate = cameras->free_pitch_rate = 0;
        }
        show_message("Camera aimed");
    } else if (command_is(line, "fov", false, &args)) {
        float f;
        if (sscanf(args, "%f", &f) != 1 || std::isnan(f)) {
            show_message("Usage: fov <degrees>");
            return true;
        }
        // An infinite value ends at a limit here, and 200 becomes 170; NaN had to be turned away
        // above, as clamping cannot order it.
        c->fov.value = std::clamp((double)f, 10.0, 170.0);
        show_message("fov set");
    } else {
        return false;
    }
    return true;
}

} // namespace

// Works on a local cursor that is stored at the end. The early returns leave both the text and the
// stored cursor as they were.
void text_field_key(MenuItem *f, const MenuKeys &k, int code)
{
    // The text is UTF-8 and the cursor a byte offset on a character's
    // start; the length limit counts bytes, and a character that would
    // pass it is not typed.
    std::string &t = f->text;
    size_t cursor = (size_t)std::clamp(f->cursor, 0, (int)t.size());
    // Bytes of the form 10xxxxxx continue a character. In a two-byte character at bytes 0 and 1, a
    // cursor of 1 steps back to 0.
    while (cursor > 0 && cursor < t.size() && ((unsigned char)t[cursor] & 0xc0) == 0x80)
        --cursor; // onto the start of the character it was inside
    if (code == k.left) {
        cursor = utf8_previous(t, cursor);
    } else if (code == k.right) {
        cursor = utf8_following(t, cursor);
    } else if (code == 8) {
        if (cursor > 0) {
            size_t from = utf8_previous(t, cursor);
            t.erase(from, cursor - from);
            cursor = from;
        }
    } else if (code == 127) {
        if (cursor < t.size())
            t.erase(cursor, utf8_following(t, cursor) - cursor);
    } else if (uint32_t c = utf8_typed_character(code)) {
        if (c < 32 || (c >= 127 && c < 160))
            return; // control characters
        std::string typed = utf8_encode(c);
        size_t limit = (size_t)std::max(f->max_length, 0);
        if (cursor >= limit)
            return;
        // At the end of the text there is nothing to overwrite, so overwriting acts as inserting.
        if (f->insert || cursor >= t.size()) {
            t.insert(cursor, typed);
            // Inserting pushes the last characters out.
            t = utf8_cut(t, limit);
        } else {
            // A whole character is swapped, whatever its byte length, so the text can grow: a
            // two-byte letter over a one-byte one adds a byte.
            size_t next = utf8_following(t, cursor);
            std::string replaced = t.substr(0, cursor) + typed + t.substr(next);
            if (replaced.size() > limit)
                return;
            t = replaced;
        }
        // The cut may have removed the character just typed. With a limit of 4, two bytes typed
        // after "abc" would make 5, so the text stays "abc" and the cursor goes to 3, not 5.
        cursor = std::min(cursor + typed.size(), t.size());
    }
    f->cursor = (int)cursor;
}

void chat_key(Menus *m, MenuContext *ctx, int code)
{
    const MenuKeys &k = m->keys;
    MenuItem &f = m->chat_field;
    if (code == k.enter || code == k.keypad_enter || code == '\r' || code == '\n') {
        chat_submit(m, ctx);
    } else if (code == k.up || code == k.down) {
        // Stores the field in its row before leaving it, so an unfinished line in row 0 is there
        // again on the way down. Edits to an older line stay in that row too.
        snprintf(m->history[m->history_index], CHAT_LINE, "%s", f.text.c_str());
        int last = std::max(m->history_count, 1);
        // Higher rows are older, so Up counts up to the last line and Down returns to row 0.
        m->history_index = code == k.up ? std::min(m->history_index + 1, last) : std::max(m->history_index - 1, 0);
        f.text = m->history[m->history_index];
        f.cursor = (int)f.text.size();
    } else if (code == k.page_up) {
        m->scrollback = std::min(m->scrollback + 1, scrollback_max);
    } else if (code == k.page_down) {
        m->scrollback = std::max(m->scrollback - 1, 0);
    } else {
        text_field_key(&f, k, code);
    }
}

void chat_submit(Menus *m, MenuContext *ctx)
{
    // Refers to the field itself, so the "/admin" test below must come before the field is
    // emptied.
    const std::string &text = m->chat_field.text;
    if (text.empty())
        return;
    bool connected = ctx->net && net_connected(*ctx->net);
    // Both signs reach the game's own commands, but just "/" can go on to the server, and then the
    // line is sent whole, slash included, under the flood limit.
    if (text[0] == '/' || text[0] == '\\') {
        if (run_command(ctx, text.c_str() + 1)) {
            history_push(m);
            return;
        }
        // Not the game's own: a command for the race server (its admin's).
        if (text[0] != '/' || !connected) {
            // The line stays in the field to be corrected.
            show_message(_("Unknown command"));
            return;
        }
    }
    // A line sent at 10 blocks the next until the clock is past 12. A refused line stays in the
    // field and does not extend the wait.
    if (message_log.clock <= m->last_chat + chat_flood_seconds) {
        show_message(_("No one likes a spammer"));
        return;
    }
    m->last_chat = message_log.clock;
    // Without a connection the line is not sent, yet it still counts for the flood limit and
    // enters the history. With one, at most its first 466 bytes go out.
    if (!connected)
        show_message(_("Not connected to server"));
    else
        net_chat(ctx->net, text.substr(0, 466), message_log.clock);
    // A password is not kept in the line history.
    if (text.compare(0, 6, "/admin") != 0)
        history_push(m);
    else
        m->chat_field.text.clear(), m->chat_field.cursor = 0;
}
