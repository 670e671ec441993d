// The rankings' storage on SQLite.
#include "store.h"

#include <sqlite3.h>

#include <ctime>

namespace
{

// The schema, a migration a step; applied in order, each once.
const char *const migrations[] = {
    "CREATE TABLE players (key TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, since TEXT NOT NULL);"
    "CREATE TABLE tracks (digest TEXT PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, state TEXT NOT NULL, reason TEXT NOT NULL,"
    " track TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, server TEXT NOT NULL, version TEXT NOT NULL,"
    " bike TEXT NOT NULL, received TEXT NOT NULL, ticks INTEGER NOT NULL, demo BLOB NOT NULL);"
    "CREATE INDEX submissions_state ON submissions (state, id);"
    "CREATE TABLE best (track TEXT NOT NULL, class TEXT NOT NULL, player TEXT NOT NULL, submission INTEGER NOT NULL,"
    " ticks INTEGER NOT NULL, bike TEXT NOT NULL, date TEXT NOT NULL, server TEXT NOT NULL,"
    " PRIMARY KEY (track, class, player));"
    "CREATE INDEX best_board ON best (track, class, ticks, submission);",
};

// UTC as fixed-width text, so that comparing two as text puts them in order of time. The first ten
// characters are the date, which store_rank cuts out for a board's entry.
std::string now_text()
{
    time_t t = time(nullptr);
    struct tm utc;
    // gmtime_r fills the caller's struct; gmtime would share one between threads.
    gmtime_r(&t, &utc);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// One prepared statement, its values bound in order.
struct Statement {
    sqlite3_stmt *s = nullptr;
    // SQLite numbers parameters from 1 but result columns from 0. Each binding call takes the next
    // parameter, so calls must follow the order of the question marks in the SQL.
    int next = 1;
    // A failed prepare leaves s null: row and done then return false, and finalizing null does
    // nothing. Callers see a bad statement as no row or as a failure.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement &text(const std::string &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as
        // now_text()'s result may be gone before the statement is stepped.
        sqlite3_bind_text(s, next++, v.data(), (int)v.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &blob(const std::string &v)
    {
        sqlite3_bind_blob(s, next++, v.data(), (int)v.size(), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &integer(int64_t v)
    {
        sqlite3_bind_int64(s, next++, v);
        return *this;
    }
    // False at the end of the rows and on an error alike.
    bool row() { return s && sqlite3_step(s) == SQLITE_ROW; }
    bool done() { return s && sqlite3_step(s) == SQLITE_DONE; }
    std::string column_text(int k)
    {
        const unsigned char *t = sqlite3_column_text(s, k);
        // The length comes from SQLite and not from a terminator, so text holding a zero byte
        // comes back whole. A NULL column becomes an empty string, which std::string could not be
        // built from directly.
        return t ? std::string((const char *)t, (size_t)sqlite3_column_bytes(s, k)) : std::string();
    }
    std::string column_blob(int k)
    {
        const void *b = sqlite3_column_blob(s, k);
        return b ? std::string((const char *)b, (size_t)sqlite3_column_bytes(s, k)) : std::string();
    }
    int64_t column_integer(int k) { return sqlite3_column_int64(s, k); }
};

// Runs every statement in the text, stopping at the first that fails; a transaction begun earlier
// in the text then stays open.
bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The order is tied to the column numbers in read_submission, 0 to 10. Queries that want the demo
// add it after these, as column 11; a new column here moves that number too.
const char *const submission_columns = "id, state, reason, track, player, name, server, version, bike, received, ticks";

void read_submission(Statement &q, Submission *s)
{
    s->id = q.column_integer(0);
    s->state = q.column_text(1);
    s->reason = q.column_text(2);
    s->track = q.column_text(3);
    s->player = q.column_text(4);
    s->name = q.column_text(5);
    s->server = q.column_text(6);
    s->version = q.column_text(7);
    s->bike = q.column_text(8);
    s->received = q.column_text(9);
    s->ticks = (int)q.column_integer(10);
}

} // namespace

// Takes no lock, so it has to finish before other threads use the store. Each failure closes the
// database again and leaves db null.
bool store_open(Store *store, const std::string &path, std::string *error)
{
    // SQLite usually hands back a handle even when opening fails: it holds the message, and must
    // still be closed.
    if (sqlite3_open(path.c_str(), &store->db) != SQLITE_OK) {
        *error = "can't open the database " + path + ": " + sqlite3_errmsg(store->db);
        store_close(store);
        return false;
    }
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    // Threads sharing this Store wait on its mutex instead.
    sqlite3_busy_timeout(store->db, 5000);
    if (!exec(store->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;") ||
        !exec(store->db, "CREATE TABLE IF NOT EXISTS migrations (number INTEGER PRIMARY KEY)")) {
        *error = "can't set up the database " + path + ": " + sqlite3_errmsg(store->db);
        store_close(store);
        return false;
    }
    // The highest migration recorded, 0 in a new database, where MAX over no rows is NULL. The
    // block finalizes the query before any store_close below, since sqlite3_close refuses while a
    // statement is open.
    int applied = 0;
    {
        Statement q(store->db, "SELECT COALESCE(MAX(number), 0) FROM migrations");
        if (q.row())
            applied = (int)q.column_integer(0);
    }
    int count = (int)(sizeof migrations / sizeof migrations[0]);
    if (applied > count) {
        *error = "the database " + path + " is of a newer rankings service";
        store_close(store);
        return false;
    }
    // Numbers are positions in the array plus one: with one migration and applied 0, migrations[0]
    // runs and is recorded as 1; at the next start applied is 1 and nothing runs. So new steps go
    // at the end, and those already applied must keep their place.
    for (int n = applied; n < count; ++n) {
        // The step and its record share a transaction, so a kill between them can't leave a
        // changed schema that would be migrated again.
        std::string sql = std::string("BEGIN;") + migrations[n] + ";INSERT INTO migrations (number) VALUES (" +
                          std::to_string(n + 1) + ");COMMIT;";
        if (!exec(store->db, sql.c_str())) {
            *error = "can't apply migration " + std::to_string(n + 1) + ": " + sqlite3_errmsg(store->db);
            // The failed text never reached its COMMIT. The message is taken first, because the
            // rollback would replace it.
            exec(store->db, "ROLLBACK");
            store_close(store);
            return false;
        }
    }
    return true;
}

void store_close(Store *store)
{
    sqlite3_close(store->db);
    store->db = nullptr;
}

bool store_player(Store *store, const std::string &key, const std::string &name, std::string *why)
{
    // Held over the check and the write, so no other thread takes the name in between. The mutex
    // isn't recursive: a function holding it must not call another store function that locks it.
    std::lock_guard<std::mutex> guard(store->lock);
    {
        Statement q(store->db, "SELECT key FROM players WHERE name = ?");
        q.text(name);
        if (q.row() && q.column_text(0) != key) {
            *why = "the name belongs to another player";
            return false;
        }
    }
    // A known key gets the new name and keeps its first "since".
    Statement q(store->db, "INSERT INTO players (key, name, since) VALUES (?, ?, ?)"
                           " ON CONFLICT (key) DO UPDATE SET name = excluded.name");
    q.text(key).text(name).text(now_text());
    if (!q.done()) {
        *why = "the player can't be recorded";
        return false;
    }
    return true;
}

void store_track(Store *store, const std::string &digest, const std::string &name)
{
    // Declared before the statement and so destroyed after it: the statement is finalized while
    // the lock is still held.
    std::lock_guard<std::mutex> guard(store->lock);
    Statement q(store->db, "INSERT INTO tracks (digest, name) VALUES (?, ?)"
                           " ON CONFLICT (digest) DO UPDATE SET name = excluded.name");
    q.text(digest).text(name).done();
}

// Takes only the track, player, name, server, version and demo from s; the bike and ticks stay
// blank until store_rank. AUTOINCREMENT never gives an id twice and makes later ones larger, which
// the queue's order rests on.
int64_t store_submit(Store *store, const Submission &s)
{
    std::lock_guard<std::mutex> guard(store->lock);
    Statement q(store->db,
                "INSERT INTO submissions (state, reason, track, player, name, server, version, bike, received, ticks,"
                " demo) VALUES ('queued', '', ?, ?, ?, ?, ?, '', ?, 0, ?)");
    q.text(s.track).text(s.player).text(s.name).text(s.server).text(s.version).text(now_text()).blob(s.demo);
    // The last row id belongs to the connection, which all threads share, so it is read before the
    // lock is let go.
    return q.done() ? sqlite3_last_insert_rowid(store->db) : 0;
}

int store_queued(Store *store)
{
    std::lock_guard<std::mutex> guard(store->lock);
    Statement q(store->db, "SELECT COUNT(*) FROM submissions WHERE state = 'queued'");
    return q.row() ? (int)q.column_integer(0) : 0;
}

// With 4, 7 and 9 queued, 9 has two ahead and is at place 3. The id's own state isn't looked at,
// so the answer means something only while that submission is queued.
int store_place(Store *store, int64_t id)
{
    std::lock_guard<std::mutex> guard(store->lock);
    Statement q(store->db, "SELECT COUNT(*) FROM submissions WHERE state = 'queued' AND id < ?");
    q.integer(id);
    return q.row() ? (int)q.column_integer(0) + 1 : 0;
}

bool store_take(Store *store, Submission *s)
{
    std::lock_guard<std::mutex> guard(store->lock);
    // Choosing, marking and reading are one statement, so two workers can't take the same lap.
    // RETURNING gives the row as changed, with state "verifying". On an empty queue MIN is NULL,
    // which matches no id.
    Statement q(store->db, (std::string("UPDATE submissions SET state = 'verifying' WHERE id = (SELECT MIN(id) FROM "
                                        "submissions WHERE state = 'queued') RETURNING ") +
                            submission_columns + ", demo")
                               .c_str());
    if (!q.row())
        return false;
    read_submission(q, s);
    s->demo = q.column_blob(11);
    return true;
}

// Only for before the workers start: later it would queue laps still being verified a second time.
// Ids are kept, so these laps go ahead of newer ones.
void store_requeue(Store *store)
{
    std::lock_guard<std::mutex> guard(store->lock);
    exec(store->db, "UPDATE submissions SET state = 'queued' WHERE state = 'verifying'");
}

void store_refuse(Store *store, int64_t id, const std::string &reason)
{
    std::lock_guard<std::mutex> guard(store->lock);
    // A refused lap keeps its reason, not its demo: laps sent to be
    // refused fill no disk.
    Statement q(store->db, "UPDATE submissions SET state = 'refused', reason = ?, demo = x'' WHERE id = ?");
    q.text(reason).integer(id).done();
}

void store_rank(Store *store, int64_t id, int ticks, const std::string &bike, const std::string &bike_class)
{
    std::lock_guard<std::mutex> guard(store->lock);
    // Takes the write lock at the start, so any wait for another writer comes before the first
    // change.
    exec(store->db, "BEGIN IMMEDIATE");
    // Comes first because the next statement copies ticks and bike from this row.
    Statement q(store->db, "UPDATE submissions SET state = 'ranked', ticks = ?, bike = ? WHERE id = ?");
    q.integer(ticks).text(bike).integer(id).done();
    // One row per track, class and player, replaced only by a faster lap: against a best of 9000
    // ticks, 8999 replaces it and another 9000 leaves the earlier one.
    Statement best(store->db,
                   "INSERT INTO best (track, class, player, submission, ticks, bike, date, server)"
                   " SELECT track, ?, player, id, ticks, bike, substr(received, 1, 10), server FROM submissions"
                   " WHERE id = ? ON CONFLICT (track, class, player) DO UPDATE SET submission = excluded.submission,"
                   " ticks = excluded.ticks, bike = excluded.bike, date = excluded.date, server = excluded.server"
                   " WHERE excluded.ticks < best.ticks");
    best.text(bike_class).integer(id).done();
    // Only a board's entries keep their demos (the ghosts to download).
    Statement drop(store->db, "UPDATE submissions SET demo = x'' WHERE state = 'ranked' AND length(demo) > 0"
                              " AND player = (SELECT player FROM submissions WHERE id = ?)"
                              " AND id NOT IN (SELECT submission FROM best)");
    // Must follow the insert into best, or the new lap would lose its demo before it counted as an
    // entry. If lap 12 beats the player's lap 7, 7 is emptied; if it is slower, 12 is.
    drop.integer(id).done();
    exec(store->db, "COMMIT");
}

bool store_get(Store *store, int64_t id, Submission *s, bool with_demo)
{
    std::lock_guard<std::mutex> guard(store->lock);
    // Without the demo an empty text stands in column 11, so the blob isn't loaded and s->demo is
    // left as it was.
    Statement q(store->db, (std::string("SELECT ") + submission_columns + (with_demo ? ", demo" : ", ''") +
                            " FROM submissions WHERE id = ?")
                               .c_str());
    q.integer(id);
    if (!q.row())
        return false;
    read_submission(q, s);
    if (with_demo)
        s->demo = q.column_blob(11);
    return true;
}

std::vector<TrackBoard> store_tracks(Store *store)
{
    std::lock_guard<std::mutex> guard(store->lock);
    std::vector<TrackBoard> out;
    // The left join keeps boards whose track has no recorded name. A player has one row per board,
    // so the count is of players.
    Statement q(store->db, "SELECT b.track, COALESCE(t.name, ''), b.class, COUNT(*), MIN(b.ticks) FROM best b"
                           " LEFT JOIN tracks t ON t.digest = b.track GROUP BY b.track, b.class"
                           " ORDER BY t.name, b.class");
    while (q.row()) {
        TrackBoard t;
        t.digest = q.column_text(0);
        t.name = q.column_text(1);
        t.bike_class = q.column_text(2);
        t.entries = (int)q.column_integer(3);
        out.push_back(t);
    }
    // A second query finds each record's holder, under the same lock as the counts. Equal times go
    // to the lower submission id, as in store_board.
    for (TrackBoard &t : out) {
        Statement r(store->db, "SELECT b.submission, p.name, p.key, b.bike, b.date, b.server, b.ticks FROM best b"
                               " JOIN players p ON p.key = b.player WHERE b.track = ? AND b.class = ?"
                               " ORDER BY b.ticks, b.submission LIMIT 1");
        r.text(t.digest).text(t.bike_class);
        if (r.row()) {
            t.record.submission = r.column_integer(0);
            t.record.name = r.column_text(1);
            t.record.key = r.column_text(2);
            t.record.bike = r.column_text(3);
            t.record.date = r.column_text(4);
            t.record.server = r.column_text(5);
            t.record.ticks = (int)r.column_integer(6);
        }
    }
    return out;
}

std::vector<BoardEntry> store_board(Store *store, const std::string &digest, const std::string &bike_class, int offset,
                                    int limit)
{
    std::lock_guard<std::mutex> guard(store->lock);
    std::vector<BoardEntry> out;
    Statement q(store->db, "SELECT b.submission, p.name, p.key, b.bike, b.date, b.server, b.ticks FROM best b"
                           " JOIN players p ON p.key = b.player WHERE b.track = ? AND b.class = ?"
                           " ORDER BY b.ticks, b.submission LIMIT ? OFFSET ?");
    // The limit is bound before the offset, the reverse of the parameters. Ordering by ticks and
    // then submission leaves no ties, so pages of an unchanged board neither overlap nor skip:
    // offset 50 with limit 50 gives places 51 to 100.
    q.text(digest).text(bike_class).integer(limit).integer(offset);
    while (q.row()) {
        BoardEntry e;
        e.submission = q.column_integer(0);
        e.name = q.column_text(1);
        e.key = q.column_text(2);
        e.bike = q.column_text(3);
        e.date = q.column_text(4);
        e.server = q.column_text(5);
        e.ticks = (int)q.column_integer(6);
        out.push_back(e);
    }
    return out;
}

std::string store_track_name(Store *store, const std::string &digest)
{
    std::lock_guard<std::mutex> guard(store->lock);
    Statement q(store->db, "SELECT name FROM tracks WHERE digest = ?");
    q.text(digest);
    return q.row() ? q.column_text(0) : std::string();
}
