#include "store/SqliteStore.hxx"

#include <sqlite3.h>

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
constexpr int kSchemaVersion = 1;

// Each root is one row of the key table; its path is "".
constexpr sqlite3_int64 RootId(Root root)
{
    return root == Root::LocalMachine ? 1 : 2;
}
constexpr int RootNumber(Root root)
{
    return root == Root::LocalMachine ? 0 : 1;
}

constexpr const char* kSchema = R"(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES keys(id),
  root INTEGER NOT NULL,
  path TEXT NOT NULL COLLATE NOCASE,
  name TEXT NOT NULL,
  UNIQUE(root, path));
CREATE INDEX keys_by_parent ON keys(parent, name COLLATE NOCASE);
CREATE TABLE vals(
  key INTEGER NOT NULL REFERENCES keys(id),
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, name)) WITHOUT ROWID;
INSERT INTO keys(id, parent, root, path, name) VALUES
  (1, NULL, 0, '', 'HKEY_LOCAL_MACHINE'),
  (2, NULL, 1, '', 'HKEY_CLASSES_ROOT');
)";

// The key path with its empty components dropped, as the names in it.
std::vector<std::string_view> KeyNames(std::string_view key)
{
    std::vector<std::string_view> names;
    while (!key.empty()) {
        auto cut = key.find('\\');
        auto name = key.substr(0, cut);
        if (!name.empty())
            names.push_back(name);
        if (cut == std::string_view::npos)
            break;
        key.remove_prefix(cut + 1);
    }
    return names;
}

std::string CleanPath(std::string_view key)
{
    std::string path;
    for (auto name : KeyNames(key)) {
        if (!path.empty())
            path += '\\';
        path += name;
    }
    return path;
}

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

std::string ColumnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    if (text == nullptr || size <= 0)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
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
    sqlite3_stmt* write_value = nullptr;
    sqlite3_stmt* delete_value = nullptr;
    sqlite3_stmt* has_subkey = nullptr;
    sqlite3_stmt* delete_values = nullptr;
    sqlite3_stmt* delete_key = nullptr;
    sqlite3_stmt* value_names = nullptr;
    sqlite3_stmt* subkey_names = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* savepoint = nullptr;
    sqlite3_stmt* release = nullptr;
    sqlite3_stmt* rollback_to = nullptr;

    ~Statements()
    {
        for (auto* stmt : {find_key, insert_key, read_value, write_value, delete_value, has_subkey,
                           delete_values, delete_key, value_names, subkey_names, begin, commit,
                           rollback, savepoint, release, rollback_to})
            sqlite3_finalize(stmt);
    }

    bool Prepare(sqlite3* db)
    {
        const std::pair<sqlite3_stmt**, const char*> all[] = {
            {&find_key, "SELECT id, path FROM keys WHERE root = ?1 AND path = ?2"},
            {&insert_key, "INSERT INTO keys(parent, root, path, name) VALUES(?1, ?2, ?3, ?4)"},
            {&read_value, "SELECT v.type, v.data FROM keys k JOIN vals v ON v.key = k.id"
                          " WHERE k.root = ?1 AND k.path = ?2 AND v.name = ?3"},
            {&write_value, "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                           " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type,"
                           " data = excluded.data"},
            {&delete_value, "DELETE FROM vals WHERE name = ?3 AND key ="
                            " (SELECT id FROM keys WHERE root = ?1 AND path = ?2)"},
            {&has_subkey, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"},
            {&delete_values, "DELETE FROM vals WHERE key = ?1"},
            {&delete_key, "DELETE FROM keys WHERE id = ?1"},
            {&value_names, "SELECT name FROM vals WHERE key = ?1 ORDER BY name"},
            {&subkey_names, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE"},
            {&begin, "BEGIN IMMEDIATE"},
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

    sqlite3* db = nullptr;
    auto fail = [&](const std::string& what) {
        result.error = Problem(path, what);
        sqlite3_close_v2(db);
        return std::move(result);
    };
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(std::string("cannot be opened: ") + sqlite3_errmsg(db) + ".");
    if (sqlite3_db_readonly(db, "main") != 0)
        return fail("cannot be written to (it is read-only).");
    sqlite3_extended_result_codes(db, 1);
    // Another process (the store tool) may hold the file for a moment.
    sqlite3_busy_timeout(db, 1000);

    // A store that is damaged is left exactly as it is, for the user to save or repair:
    // writing to it could lose what can still be read from it.
    sqlite3_stmt* stmt = nullptr;
    std::string check;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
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
        return fail("is not a database; it was left as it is.");
    if (!check.empty())
        return fail("is damaged (" + check + "); it was left as it is.");

    auto pragma = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return value;
    };
    if (pragma("PRAGMA application_id") != kApplicationId)
        return fail("is not a Tessaril settings store; it was left as it is.");
    long long version = pragma("PRAGMA user_version");
    if (version > kSchemaVersion)
        return fail("was written by a newer version of Tessaril; it was left as it is.");
    if (version != kSchemaVersion)
        return fail("has an unknown layout (version " + std::to_string(version) +
                    "); it was left as it is.");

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

    std::unique_ptr<SqliteStore> store(new SqliteStore(path, db));
    if (!store->statements_->Prepare(db)) {
        result.error = Problem(path, "cannot be opened: " + std::string(sqlite3_errmsg(db)) + ".");
        return result; // the store's destructor closes the connection
    }
    result.store = std::move(store);
    return result;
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
    auto value = ReadRawValue(root, key, name);
    if (!value || value->type != kTextValue)
        return std::string(fallback);
    auto nul = value->data.find('\0');
    if (nul != std::string::npos)
        value->data.resize(nul);
    return std::move(value->data);
}

std::optional<RawValue> SqliteStore::ReadRawValue(Root root, std::string_view key,
                                                  std::string_view name)
{
    std::string path = CleanPath(key);
    Use stmt(statements_->read_value);
    sqlite3_bind_int(*stmt, 1, RootNumber(root));
    BindText(*stmt, 2, path);
    BindText(*stmt, 3, name);
    if (sqlite3_step(*stmt) != SQLITE_ROW)
        return std::nullopt;
    return RawValue{sqlite3_column_int(*stmt, 0), ColumnBytes(*stmt, 1)};
}

namespace
{

// One write: its own transaction, or a savepoint inside the caller's, so that a write that
// fails half-way (keys made, value not) leaves nothing behind.
class Step
{
public:
    Step(sqlite3_stmt* open, sqlite3_stmt* close, sqlite3_stmt* undo, sqlite3_stmt* undo_close)
        : close_(close), undo_(undo), undo_close_(undo_close)
    {
        ok_ = Run(open);
    }
    ~Step()
    {
        if (ok_ && !done_) {
            Run(undo_);
            if (undo_close_ != nullptr)
                Run(undo_close_);
        }
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;
    bool Ok() const { return ok_; }
    bool Finish()
    {
        done_ = true;
        if (Run(close_))
            return true;
        done_ = false;
        return false;
    }

private:
    sqlite3_stmt* close_;
    sqlite3_stmt* undo_;
    sqlite3_stmt* undo_close_;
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
    bool written = false;
    {
        Step step = inside ? Step(s.savepoint, s.release, s.rollback_to, s.release)
                           : Step(s.begin, s.commit, s.rollback, nullptr);
        if (step.Ok()) {
            sqlite3_int64 id = RootId(root);
            std::string path;
            bool ok = true;
            for (auto key_name : KeyNames(key)) {
                std::string wanted =
                    path.empty() ? std::string(key_name) : path + '\\' + std::string(key_name);
                Use find(s.find_key);
                sqlite3_bind_int(*find, 1, RootNumber(root));
                BindText(*find, 2, wanted);
                int rc = sqlite3_step(*find);
                if (rc == SQLITE_ROW) {
                    id = sqlite3_column_int64(*find, 0);
                    path = ColumnText(*find, 1); // the letter case it was made with
                    continue;
                }
                if (rc != SQLITE_DONE) {
                    ok = false;
                    break;
                }
                Use insert(s.insert_key);
                sqlite3_bind_int64(*insert, 1, id);
                sqlite3_bind_int(*insert, 2, RootNumber(root));
                BindText(*insert, 3, wanted);
                BindText(*insert, 4, key_name);
                if (sqlite3_step(*insert) != SQLITE_DONE) {
                    ok = false;
                    break;
                }
                id = sqlite3_last_insert_rowid(db_);
                path = std::move(wanted);
            }
            if (ok && type >= 0) {
                Use write(s.write_value);
                sqlite3_bind_int64(*write, 1, id);
                BindText(*write, 2, name);
                sqlite3_bind_int(*write, 3, type);
                BindBlob(*write, 4, data);
                ok = sqlite3_step(*write) == SQLITE_DONE;
            }
            written = ok && step.Finish();
        }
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
    std::string path = CleanPath(key);
    Use stmt(statements_->delete_value);
    sqlite3_bind_int(*stmt, 1, RootNumber(root));
    BindText(*stmt, 2, path);
    BindText(*stmt, 3, name);
    if (sqlite3_step(*stmt) != SQLITE_DONE && depth_ > 0)
        failed_ = true;
}

void SqliteStore::DeleteKey(Root root, std::string_view key)
{
    auto& s = *statements_;
    std::string path = CleanPath(key);
    if (path.empty() || (depth_ > 0 && failed_))
        return; // the roots themselves stay
    bool inside = depth_ > 0;
    bool ok = false;
    {
        Step step = inside ? Step(s.savepoint, s.release, s.rollback_to, s.release)
                           : Step(s.begin, s.commit, s.rollback, nullptr);
        if (!step.Ok()) {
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
        }
    }
    if (!ok && inside)
        failed_ = true;
}

bool SqliteStore::KeyExists(Root root, std::string_view key)
{
    std::string path = CleanPath(key);
    Use find(statements_->find_key);
    sqlite3_bind_int(*find, 1, RootNumber(root));
    BindText(*find, 2, path);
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
    return Names(statements_->find_key, RootNumber(root), CleanPath(key), statements_->value_names);
}

std::vector<std::string> SqliteStore::SubkeyNames(Root root, std::string_view key)
{
    return Names(statements_->find_key, RootNumber(root), CleanPath(key),
                 statements_->subkey_names);
}

void SqliteStore::BeginTransaction()
{
    ++depth_;
    if (failed_)
        return;
    if (!Run(depth_ == 1 ? statements_->begin : statements_->savepoint))
        failed_ = true; // nothing written in it may land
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
    auto& s = *statements_;
    if (depth_ > 1) {
        --depth_;
        if (!failed_ && !Run(s.release))
            failed_ = true;
        return !failed_;
    }
    depth_ = 0;
    bool landed = !failed_ && Run(s.commit);
    if (!landed && sqlite3_get_autocommit(db_) == 0)
        Run(s.rollback);
    failed_ = false;
    return landed;
}

void SqliteStore::RollbackTransaction()
{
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
