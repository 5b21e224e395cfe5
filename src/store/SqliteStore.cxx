#include "store/SqliteStore.hxx"

#include "store/KeyPath.hxx"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaril
{

namespace
{

// Written into the file header, so that a database of some other program is never taken for
// a store (and changed) by mistake.
constexpr int kApplicationId = 0x54657373; // "Tess"
// 2: names are looked up by their lower-cased copies, compared byte for byte.
constexpr int kSchemaVersion = 2;

// Each root is one row of the key table; its path is "".
constexpr sqlite3_int64 RootId(Root root)
{
    return root == Root::LocalMachine ? 1 : 2;
}
constexpr int RootNumber(Root root)
{
    return root == Root::LocalMachine ? 0 : 1;
}

// Names compare without regard to ASCII case. Each is kept twice: as it was first spelt, for
// listing, and lower-cased (lpath, lname), for finding it; the lookups bind lower-cased text and
// compare bytes, which costs far less than a case-blind comparison at every step of an index.
constexpr const char* kSchema = R"(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES keys(id),
  root INTEGER NOT NULL,
  lpath TEXT NOT NULL,
  path TEXT NOT NULL,
  name TEXT NOT NULL,
  UNIQUE(root, lpath));
CREATE INDEX keys_by_parent ON keys(parent, name COLLATE NOCASE);
CREATE TABLE vals(
  key INTEGER NOT NULL REFERENCES keys(id),
  lname TEXT NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, lname)) WITHOUT ROWID;
INSERT INTO keys(id, parent, root, lpath, path, name) VALUES
  (1, NULL, 0, '', '', 'HKEY_LOCAL_MACHINE'),
  (2, NULL, 1, '', '', 'HKEY_CLASSES_ROOT');
)";

void BindText(sqlite3_stmt* stmt, int index, std::string_view text)
{
    // A null pointer would bind NULL; the empty text must stay a text.
    sqlite3_bind_text(stmt, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* stmt, int index, std::string_view data)
{
    sqlite3_bind_blob(stmt, index, data.empty() ? "" : data.data(), static_cast<int>(data.size()),
                      SQLITE_STATIC);
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column)
{
    const void* bytes = sqlite3_column_blob(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    if (bytes == nullptr || size <= 0)
        return {};
    return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

// A text value as ReadValue gives it: cut at its first NUL.
std::string ColumnTextValue(sqlite3_stmt* stmt, int column)
{
    const void* bytes = sqlite3_column_blob(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    if (bytes == nullptr || size <= 0)
        return {};
    const char* text = static_cast<const char*>(bytes);
    const void* nul = std::memchr(text, '\0', static_cast<std::size_t>(size));
    return std::string(text, nul != nullptr ? static_cast<const char*>(nul)
                                            : text + static_cast<std::size_t>(size));
}

std::string ColumnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    if (text == nullptr || size <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

// Binds a value's root, key and name (?1, ?2, ?3) as the lookups compare them, folded into
// the caller's buffers so that nothing is allocated.
void BindValueName(sqlite3_stmt* stmt, Root root, std::string_view key, std::string_view name,
                   std::string& path_buf, std::string& name_buf)
{
    FoldKeyPath(key, path_buf);
    FoldName(name, name_buf);
    sqlite3_bind_int(stmt, 1, RootNumber(root));
    BindText(stmt, 2, path_buf);
    BindText(stmt, 3, name_buf);
}

// Leaves a statement ready for its next use however the current one ends.
class Use
{
public:
    explicit Use(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Use() { sqlite3_reset(stmt_); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Folder(const std::string& path)
{
    auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    if (cut == 0)
        return "/";
    return path.substr(0, cut);
}

// Creates the missing folders above the file, each private to the user.
bool MakeFolders(const std::string& folder)
{
    struct stat info {
    };
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (errno != ENOENT)
        return false;
    if (folder != "/" && folder != "." && !MakeFolders(Folder(folder)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string Problem(const std::string& path, const std::string& what)
{
    return "The settings store " + path + " " + what;
}

// Builds a complete, empty store under a temporary name and only then gives it its real name,
// so that the real name never shows a half-made file, even after a crash during creation.
// Returns "" or the reason it failed.
std::string CreateStoreFile(const std::string& path)
{
    std::string folder = Folder(path);
    if (!MakeFolders(folder))
        return Problem(path, "cannot be created: its folder " + folder +
                                 " cannot be made: " + std::strerror(errno) + ".");

    std::string temp = path + ".new-" + std::to_string(::getpid());
    ::unlink(temp.c_str()); // only a crashed earlier run of this process id leaves one
    int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return Problem(path, std::string("cannot be created: ") + std::strerror(errno) + ".");
    ::close(fd);

    std::string error;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = Problem(path, std::string("cannot be created: ") + sqlite3_errmsg(db) + ".");
    } else {
        std::string setup = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                            "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                            "; PRAGMA synchronous=FULL; BEGIN; " + kSchema + " COMMIT;" +
                            " PRAGMA journal_mode=WAL;";
        if (!Exec(db, setup.c_str()))
            error = Problem(path, std::string("cannot be created: ") + sqlite3_errmsg(db) + ".");
    }
    sqlite3_close_v2(db);

    if (error.empty()) {
        fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            error = Problem(path, std::string("cannot be created: ") + std::strerror(errno) + ".");
        if (fd >= 0)
            ::close(fd);
    }
    // link, unlike rename, never replaces a store that another process has just created.
    if (error.empty() && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        error = Problem(path, std::string("cannot be created: ") + std::strerror(errno) + ".");
    ::unlink(temp.c_str());
    ::unlink((temp + "-journal").c_str());
    ::unlink((temp + "-wal").c_str());
    ::unlink((temp + "-shm").c_str());
    SyncFolder(folder);
    return error;
}

} // namespace

struct SqliteStore::Statements {
    sqlite3_stmt* find_key = nullptr;
    sqlite3_stmt* insert_key = nullptr;
    sqlite3_stmt* read_value = nullptr;
    sqlite3_stmt* read_range = nullptr;
    sqlite3_stmt* write_value = nullptr;
    sqlite3_stmt* delete_value = nullptr;
    sqlite3_stmt* has_subkey = nullptr;
    sqlite3_stmt* delete_values = nullptr;
    sqlite3_stmt* delete_key = nullptr;
    sqlite3_stmt* value_names = nullptr;
    sqlite3_stmt* subkey_names = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* begin_read = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* savepoint = nullptr;
    sqlite3_stmt* release = nullptr;
    sqlite3_stmt* rollback_to = nullptr;

    ~Statements()
    {
        for (auto* stmt : {find_key, insert_key, read_value, read_range, write_value, delete_value,
                           has_subkey, delete_values, delete_key, value_names, subkey_names, begin,
                           begin_read, commit, rollback, savepoint, release, rollback_to})
            sqlite3_finalize(stmt);
    }

    bool Prepare(sqlite3* db)
    {
        const std::pair<sqlite3_stmt**, const char*> all[] = {
            {&find_key, "SELECT id, path FROM keys WHERE root = ?1 AND lpath = ?2"},
            {&insert_key, "INSERT INTO keys(parent, root, lpath, path, name)"
                          " VALUES(?1, ?2, ?3, ?4, ?5)"},
            {&read_value, "SELECT v.type, v.data FROM keys k JOIN vals v ON v.key = k.id"
                          " WHERE k.root = ?1 AND k.lpath = ?2 AND v.lname = ?3"},
            {&read_range, "SELECT v.lname, v.type, v.data FROM keys k JOIN vals v"
                          " ON v.key = k.id WHERE k.root = ?1 AND k.lpath = ?2"
                          " AND v.lname BETWEEN ?3 AND ?4"},
            {&write_value, "INSERT INTO vals(key, lname, name, type, data)"
                           " VALUES(?1, ?2, ?3, ?4, ?5)"
                           " ON CONFLICT(key, lname) DO UPDATE SET type = excluded.type,"
                           " data = excluded.data"},
            {&delete_value, "DELETE FROM vals WHERE lname = ?3 AND key ="
                            " (SELECT id FROM keys WHERE root = ?1 AND lpath = ?2)"},
            {&has_subkey, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"},
            {&delete_values, "DELETE FROM vals WHERE key = ?1"},
            {&delete_key, "DELETE FROM keys WHERE id = ?1"},
            {&value_names, "SELECT name FROM vals WHERE key = ?1 ORDER BY lname"},
            {&subkey_names, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE"},
            {&begin, "BEGIN IMMEDIATE"},
            {&begin_read, "BEGIN DEFERRED"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
            {&savepoint, "SAVEPOINT step"},
            {&release, "RELEASE step"},
            {&rollback_to, "ROLLBACK TO step"},
        };
        for (auto [stmt, sql] : all)
            if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) !=
                SQLITE_OK)
                return false;
        return true;
    }
};

namespace
{

bool Run(sqlite3_stmt* stmt)
{
    Use use(stmt);
    return sqlite3_step(stmt) == SQLITE_DONE;
}

} // namespace

namespace
{

// Whether this process may write there: false only when it is refused (the file or folder is
// read-only to us, or on a read-only file system).
bool MayWrite(const std::string& path)
{
    if (::access(path.c_str(), W_OK) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

long long PragmaNumber(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

// What is wrong with an opened file as a store, "" when nothing is. rc: the result of the
// first read, so a caller can tell a file it could not read at all.
std::string StoreProblem(sqlite3* db, int& rc)
{
    // A store that is damaged is left exactly as it is, for the user to save or repair:
    // writing to it could lose what can still be read from it.
    sqlite3_stmt* stmt = nullptr;
    std::string check;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string line = ColumnText(stmt, 0);
            if (line == "ok")
                continue;
            if (!check.empty())
                check += "; ";
            check += line;
            if (check.size() > 300)
                break;
        }
        if (rc != SQLITE_DONE && rc != SQLITE_ROW && check.empty())
            check = sqlite3_errmsg(db);
    } else {
        check = sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    if ((rc & 0xff) == SQLITE_NOTADB)
        return "is not a database; it was left as it is.";
    if (!check.empty())
        return "is damaged (" + check + "); it was left as it is.";
    if (PragmaNumber(db, "PRAGMA application_id") != kApplicationId)
        return "is not a Tessaril settings store; it was left as it is.";
    long long version = PragmaNumber(db, "PRAGMA user_version");
    if (version > kSchemaVersion)
        return "was written by a newer version of Tessaril; it was left as it is.";
    if (version != kSchemaVersion)
        return "has an unknown layout (version " + std::to_string(version) +
               "); it was left as it is.";
    return {};
}

// A path as the file name of an SQLite URI.
std::string UriPath(const std::string& path)
{
    std::string uri;
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += c;
        } else {
            static const char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[u >> 4];
            uri += digits[u & 15];
        }
    }
    return uri;
}

bool HasContent(const std::string& path)
{
    struct stat info {
    };
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

} // namespace

OpenedStore SqliteStore::Open(const std::string& path)
{
    OpenedStore result;
    if (path.empty()) {
        result.error = "The settings store has no path.";
        return result;
    }

    struct stat info {
    };
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            result.error =
                Problem(path, std::string("cannot be opened: ") + std::strerror(errno) + ".");
            return result;
        }
        result.error = CreateStoreFile(path);
        if (!result.error.empty())
            return result;
    } else if (!S_ISREG(info.st_mode)) {
        result.error = Problem(path, "cannot be opened: it is not a file.");
        return result;
    }
    // The journal lives beside the file, so a folder that cannot be written is a store that
    // cannot be written, however it might read.
    if (!MayWrite(path) || !MayWrite(Folder(path))) {
        result.error = Problem(path, "cannot be written to (it is read-only).");
        return result;
    }

    sqlite3* db = nullptr;
    auto fail = [&](const std::string& what) {
        result.error = Problem(path, what);
        sqlite3_close_v2(db);
        return std::move(result);
    };
    // One thread uses the connection, so SQLite's own locking of it would be pure cost.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return fail(std::string("cannot be opened: ") + sqlite3_errmsg(db) + ".");
    if (sqlite3_db_readonly(db, "main") != 0)
        return fail("cannot be written to (it is read-only).");
    sqlite3_extended_result_codes(db, 1);
    // Another process (the store tool, or the program) may be writing it for a moment.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    int rc = SQLITE_OK;
    if (std::string problem = StoreProblem(db, rc); !problem.empty())
        return fail(problem);

    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        journal = ColumnText(mode, 0);
    sqlite3_finalize(mode);
    if (journal != "wal")
        return fail("cannot be opened: " + std::string(sqlite3_errmsg(db)) + ".");
    if (!Exec(db, "PRAGMA synchronous=FULL"))
        return fail("cannot be opened: " + std::string(sqlite3_errmsg(db)) + ".");
    // Room for the pages of a large job table (10,000 jobs take some 8 MB), so that a calendar
    // load reads the file once and not again on every rebuild. Only pages in use take memory.
    // A write by another connection makes SQLite drop them, so nothing read from them is stale.
    Exec(db, "PRAGMA cache_size=-16384");

    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    if (!store->statements_->Prepare(db)) {
        result.error = Problem(path, "cannot be opened: " + std::string(sqlite3_errmsg(db)) + ".");
        return result; // the store's destructor closes the connection
    }
    result.store = std::move(store);
    return result;
}

OpenedStore SqliteStore::OpenReadOnly(const std::string& path)
{
    OpenedStore result;
    struct stat info {
    };
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        result.error = Problem(
            path, "cannot be opened: " +
                      std::string(path.empty() ? "it has no path" : std::strerror(errno)) + ".");
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = Problem(path, "cannot be opened: it is not a file.");
        return result;
    }
    struct Attempt {
        sqlite3* db = nullptr;
        std::string problem;
        bool no_journal_here = false; // it could not make the files it reads through
    };
    auto open = [](const std::string& name, int flags) {
        Attempt a;
        if (sqlite3_open_v2(name.c_str(), &a.db, flags | SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            a.problem = std::string("cannot be opened: ") + sqlite3_errmsg(a.db) + ".";
            sqlite3_close_v2(a.db);
            a.db = nullptr;
            return a;
        }
        sqlite3_extended_result_codes(a.db, 1);
        sqlite3_busy_timeout(a.db, kBusyTimeoutMs);
        int rc = SQLITE_OK;
        a.problem = StoreProblem(a.db, rc);
        if (a.problem.empty())
            return a;
        // A journal file that cannot be made beside it (a read-only folder) stops the first
        // read, not the opening.
        a.no_journal_here = (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_READONLY;
        if (a.no_journal_here)
            a.problem = "cannot be read where it lies: " + std::string(sqlite3_errmsg(a.db)) + ".";
        sqlite3_close_v2(a.db);
        a.db = nullptr;
        return a;
    };
    Attempt attempt = open(path, 0);
    // In a folder it may not write, SQLite cannot make the shared memory file that reading a
    // store in WAL mode needs. With no write-ahead log left beside it (a store the program
    // closed cleanly), the file alone is the whole store and can be read as it stands.
    if (attempt.no_journal_here && !HasContent(path + "-wal")) {
        Attempt again = open("file:" + UriPath(path) + "?immutable=1", SQLITE_OPEN_URI);
        if (again.db != nullptr || !again.no_journal_here)
            attempt = std::move(again);
    }
    sqlite3* db = attempt.db;
    if (db == nullptr) {
        result.error = Problem(path, attempt.problem);
        return result;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    if (!store->statements_->Prepare(db)) {
        result.error = Problem(path, "cannot be opened: " + std::string(sqlite3_errmsg(db)) + ".");
        return result;
    }
    result.store = std::move(store);
    return result;
}

const char* SqliteStore::KeyPathBeyondLimits(std::string_view key)
{
    std::size_t levels = 0;
    std::size_t length = 0; // of the current name, in the registry's characters (UTF-16)
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == '\\') {
            if (length > 0 && ++levels > kMaxKeyLevels)
                return "the key path has more than 512 levels";
            length = 0;
            continue;
        }
        const auto c = static_cast<unsigned char>(key[i]);
        if ((c & 0xc0) != 0x80) // not a continuation byte: a character begins
            length += c >= 0xf0 ? 2 : 1;
        if (length > kMaxKeyNameLength)
            return "a key name is longer than 255 characters";
    }
    return nullptr;
}

bool SqliteStore::LastFailureWasBusy() const
{
    return (last_failure_ & 0xff) == SQLITE_BUSY || (last_failure_ & 0xff) == SQLITE_LOCKED;
}

void SqliteStore::SetBusyTimeout(int ms)
{
    sqlite3_busy_timeout(db_, ms);
}

bool SqliteStore::BeginTransactionChecked()
{
    BeginTransaction();
    return !failed_;
}

void SqliteStore::NoteFailure()
{
    last_failure_ = sqlite3_extended_errcode(db_);
    if (last_failure_ == SQLITE_OK)
        last_failure_ = SQLITE_ERROR;
}

SqliteStore::SqliteStore(std::string path, sqlite3* db)
    : path_(std::move(path)), db_(db), statements_(std::make_unique<Statements>())
{
}

SqliteStore::~SqliteStore()
{
    if (depth_ > 0)
        Run(statements_->rollback);
    statements_.reset();
    sqlite3_close_v2(db_);
}

std::string SqliteStore::ReadValue(Root root, std::string_view key, std::string_view name,
                                   std::string_view fallback)
{
    // The hot path of every scheduler pass: one statement and no allocation but the result.
    Use stmt(statements_->read_value);
    BindValueName(*stmt, root, key, name, path_buf_, name_buf_);
    if (sqlite3_step(*stmt) != SQLITE_ROW || sqlite3_column_int(*stmt, 0) != kTextValue)
        return std::string(fallback);
    return ColumnTextValue(*stmt, 1);
}

std::vector<std::string> SqliteStore::ReadValues(Root root, std::string_view key,
                                                 std::span<const std::string_view> names,
                                                 std::span<const std::string_view> fallbacks)
{
    std::vector<std::string> texts;
    texts.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        texts.emplace_back(i < fallbacks.size() ? fallbacks[i] : std::string_view());
    if (names.empty())
        return texts;

    // One statement for all: the rows of the key from the first wanted name to the last, in
    // name order. Names that sort close together (as a job's do) cost one short scan.
    names_buf_.resize(names.size());
    std::size_t low = 0;
    std::size_t high = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        FoldName(names[i], names_buf_[i]);
        if (names_buf_[i] < names_buf_[low])
            low = i;
        if (names_buf_[high] < names_buf_[i])
            high = i;
    }
    FoldKeyPath(key, path_buf_);
    Use read(statements_->read_range);
    sqlite3_bind_int(*read, 1, RootNumber(root));
    BindText(*read, 2, path_buf_);
    BindText(*read, 3, names_buf_[low]);
    BindText(*read, 4, names_buf_[high]);
    while (sqlite3_step(*read) == SQLITE_ROW) {
        if (sqlite3_column_int(*read, 1) != kTextValue)
            continue;
        const auto* found = sqlite3_column_text(*read, 0);
        const std::string_view lname(
            reinterpret_cast<const char*>(found),
            found == nullptr ? 0u : static_cast<std::size_t>(sqlite3_column_bytes(*read, 0)));
        // The same name may be asked for twice.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names_buf_[i] == lname)
                texts[i] = ColumnTextValue(*read, 2);
    }
    return texts;
}

std::optional<RawValue> SqliteStore::ReadRawValue(Root root, std::string_view key,
                                                  std::string_view name)
{
    Use stmt(statements_->read_value);
    BindValueName(*stmt, root, key, name, path_buf_, name_buf_);
    if (sqlite3_step(*stmt) != SQLITE_ROW)
        return std::nullopt;
    return RawValue{sqlite3_column_int(*stmt, 0), ColumnBytes(*stmt, 1)};
}

namespace
{

// One write in a transaction of its own, so that a write that fails half-way (keys made, value
// not) leaves nothing behind. Inside the caller's transaction it needs none: a write that fails
// there fails the whole transaction, which then lands not at all.
class Step
{
public:
    Step(sqlite3_stmt* open, sqlite3_stmt* close, sqlite3_stmt* undo) : close_(close), undo_(undo)
    {
        ok_ = open == nullptr || Run(open);
    }
    ~Step()
    {
        if (ok_ && !done_ && undo_ != nullptr)
            Run(undo_);
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    template <typename Statements> static Step For(const Statements& s, bool inside)
    {
        return inside ? Step(nullptr, nullptr, nullptr) : Step(s.begin, s.commit, s.rollback);
    }
    bool Ok() const { return ok_; }
    bool Finish()
    {
        done_ = true;
        if (close_ == nullptr || Run(close_))
            return true;
        done_ = false;
        return false;
    }

private:
    sqlite3_stmt* close_;
    sqlite3_stmt* undo_;
    bool ok_ = false;
    bool done_ = false;
};

} // namespace

bool SqliteStore::CreateKey(Root root, std::string_view key)
{
    return WriteRawValue(root, key, {}, -1, {});
}

bool SqliteStore::WriteRawValue(Root root, std::string_view key, std::string_view name, int type,
                                std::string_view data)
{
    auto& s = *statements_;
    bool inside = depth_ > 0;
    if (inside && failed_)
        return false; // the transaction will not land anyway
    // Many writes into one key in a row (a load, a job's values) find it once; its path passed
    // the limits when it was found, and a path that folds to the same passes them too.
    FoldKeyPath(key, path_buf_);
    const bool known =
        inside && key_cache_ && key_cache_->root == root && key_cache_->lpath == path_buf_;
    // Refused before anything is asked of the file: such a path would take long to walk and
    // could never be read back by the registry's rules.
    if (!known && KeyPathBeyondLimits(key) != nullptr) {
        last_failure_ = SQLITE_TOOBIG;
        if (inside)
            failed_ = true;
        return false;
    }
    bool written = false;
    int failure = SQLITE_OK;
    {
        Step step = Step::For(s, inside);
        if (!step.Ok())
            failure = sqlite3_extended_errcode(db_);
        if (step.Ok()) {
            sqlite3_int64 id = RootId(root);
            std::string path;  // as stored: the letter case each key was made with
            std::string lpath; // as compared
            std::string lname;
            bool ok = true;
            if (known)
                id = key_cache_->id;
            for (auto key_name : known ? std::vector<std::string_view>() : KeyNames(key)) {
                std::string wanted =
                    path.empty() ? std::string(key_name) : path + '\\' + std::string(key_name);
                FoldName(key_name, lname);
                if (!lpath.empty())
                    lpath += '\\';
                lpath += lname;
                Use find(s.find_key);
                sqlite3_bind_int(*find, 1, RootNumber(root));
                BindText(*find, 2, lpath);
                int rc = sqlite3_step(*find);
                if (rc == SQLITE_ROW) {
                    id = sqlite3_column_int64(*find, 0);
                    path = ColumnText(*find, 1); // the letter case it was made with
                    continue;
                }
                if (rc != SQLITE_DONE) {
                    failure = sqlite3_extended_errcode(db_);
                    ok = false;
                    break;
                }
                Use insert(s.insert_key);
                sqlite3_bind_int64(*insert, 1, id);
                sqlite3_bind_int(*insert, 2, RootNumber(root));
                BindText(*insert, 3, lpath);
                BindText(*insert, 4, wanted);
                BindText(*insert, 5, key_name);
                if (sqlite3_step(*insert) != SQLITE_DONE) {
                    failure = sqlite3_extended_errcode(db_);
                    ok = false;
                    break;
                }
                id = sqlite3_last_insert_rowid(db_);
                path = std::move(wanted);
            }
            if (ok && inside && !known)
                key_cache_ = KeyCache{root, path_buf_, id};
            if (ok && type >= 0) {
                FoldName(name, lname);
                Use write(s.write_value);
                sqlite3_bind_int64(*write, 1, id);
                BindText(*write, 2, lname);
                BindText(*write, 3, name);
                sqlite3_bind_int(*write, 4, type);
                BindBlob(*write, 5, data);
                ok = sqlite3_step(*write) == SQLITE_DONE;
                if (!ok)
                    failure = sqlite3_extended_errcode(db_);
            }
            written = ok && step.Finish();
            if (ok && !written)
                failure = sqlite3_extended_errcode(db_);
        }
    }
    if (!written) {
        last_failure_ = failure != SQLITE_OK ? failure : SQLITE_ERROR;
        key_cache_.reset();
    }
    if (!written && inside)
        failed_ = true;
    return written;
}

void SqliteStore::WriteValue(Root root, std::string_view key, std::string_view name,
                             std::string_view text)
{
    WriteRawValue(root, key, name, kTextValue, text);
}

void SqliteStore::DeleteValue(Root root, std::string_view key, std::string_view name)
{
    if (depth_ > 0 && failed_)
        return;
    Use stmt(statements_->delete_value);
    BindValueName(*stmt, root, key, name, path_buf_, name_buf_);
    if (sqlite3_step(*stmt) != SQLITE_DONE) {
        NoteFailure();
        if (depth_ > 0)
            failed_ = true;
    }
}

void SqliteStore::DeleteKey(Root root, std::string_view key)
{
    key_cache_.reset();
    auto& s = *statements_;
    std::string path;
    FoldKeyPath(key, path);
    if (path.empty() || (depth_ > 0 && failed_))
        return; // the roots themselves stay
    bool inside = depth_ > 0;
    bool ok = false;
    {
        Step step = Step::For(s, inside);
        if (!step.Ok()) {
            NoteFailure();
            ok = false;
        } else {
            sqlite3_int64 id = 0;
            {
                Use find(s.find_key);
                sqlite3_bind_int(*find, 1, RootNumber(root));
                BindText(*find, 2, path);
                int rc = sqlite3_step(*find);
                if (rc == SQLITE_ROW)
                    id = sqlite3_column_int64(*find, 0);
                ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
            }
            if (ok && id != 0) {
                Use has(s.has_subkey);
                sqlite3_bind_int64(*has, 1, id);
                int rc = sqlite3_step(*has);
                ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
                if (rc == SQLITE_DONE) {
                    Use values(s.delete_values);
                    sqlite3_bind_int64(*values, 1, id);
                    ok = sqlite3_step(*values) == SQLITE_DONE;
                    if (ok) {
                        Use del(s.delete_key);
                        sqlite3_bind_int64(*del, 1, id);
                        ok = sqlite3_step(*del) == SQLITE_DONE;
                    }
                }
            }
            ok = ok && step.Finish();
            if (!ok)
                NoteFailure();
        }
    }
    if (!ok && inside)
        failed_ = true;
}

bool SqliteStore::KeyExists(Root root, std::string_view key)
{
    FoldKeyPath(key, path_buf_);
    Use find(statements_->find_key);
    sqlite3_bind_int(*find, 1, RootNumber(root));
    BindText(*find, 2, path_buf_);
    return sqlite3_step(*find) == SQLITE_ROW;
}

namespace
{

std::vector<std::string> Names(sqlite3_stmt* find, int root, const std::string& path,
                               sqlite3_stmt* list)
{
    std::vector<std::string> names;
    sqlite3_int64 id = 0;
    {
        Use f(find);
        sqlite3_bind_int(find, 1, root);
        BindText(find, 2, path);
        if (sqlite3_step(find) != SQLITE_ROW)
            return names;
        id = sqlite3_column_int64(find, 0);
    }
    Use l(list);
    sqlite3_bind_int64(list, 1, id);
    while (sqlite3_step(list) == SQLITE_ROW)
        names.push_back(ColumnText(list, 0));
    return names;
}

} // namespace

std::vector<std::string> SqliteStore::ValueNames(Root root, std::string_view key)
{
    FoldKeyPath(key, path_buf_);
    return Names(statements_->find_key, RootNumber(root), path_buf_, statements_->value_names);
}

std::vector<std::string> SqliteStore::SubkeyNames(Root root, std::string_view key)
{
    FoldKeyPath(key, path_buf_);
    return Names(statements_->find_key, RootNumber(root), path_buf_, statements_->subkey_names);
}

void SqliteStore::BeginTransaction()
{
    if (depth_ == 0)
        key_cache_.reset();
    ++depth_;
    if (failed_)
        return;
    if (!Run(depth_ == 1 ? statements_->begin : statements_->savepoint)) {
        NoteFailure();
        failed_ = true; // nothing written in it may land
    }
}

// Outermost, it begins without the write lock: the first read takes the snapshot, and another
// process may go on writing meanwhile. Inside another level it is one more level like any.
void SqliteStore::BeginReadTransaction()
{
    if (depth_ == 0)
        key_cache_.reset();
    ++depth_;
    if (failed_)
        return;
    if (!Run(depth_ == 1 ? statements_->begin_read : statements_->savepoint))
        failed_ = true;
}

// Which statements ran for each level is known from depth_ and failed_: a level whose begin
// failed set failed_, and every level from then on runs no statement of its own except the
// outermost end, which rolls back whatever did begin.
void SqliteStore::CommitTransaction()
{
    CommitTransactionChecked();
}

bool SqliteStore::CommitTransactionChecked()
{
    if (depth_ == 0)
        return false;
    key_cache_.reset();
    auto& s = *statements_;
    if (depth_ > 1) {
        --depth_;
        if (!failed_ && !Run(s.release))
            failed_ = true;
        return !failed_;
    }
    depth_ = 0;
    bool landed = !failed_ && Run(s.commit);
    if (!landed && !failed_)
        NoteFailure();
    if (!landed && sqlite3_get_autocommit(db_) == 0)
        Run(s.rollback);
    failed_ = false;
    return landed;
}

void SqliteStore::RollbackTransaction()
{
    key_cache_.reset();
    if (depth_ == 0)
        return;
    auto& s = *statements_;
    if (depth_ > 1) {
        --depth_;
        if (!failed_ && !(Run(s.rollback_to) && Run(s.release)))
            failed_ = true;
        return;
    }
    depth_ = 0;
    if (sqlite3_get_autocommit(db_) == 0)
        Run(s.rollback);
    failed_ = false;
}

} // namespace tessaril
