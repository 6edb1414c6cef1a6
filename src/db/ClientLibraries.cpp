#include "db/ClientLibraries.h"

#include "platform/Errors.h"

#include <QSqlDriver>
#include <QString>
#include <dlfcn.h>
#include <link.h>

namespace db::client {
namespace {

// Only libpq 14 and later have these; an older one is used without pipelines.
bool isOptional(const char* name)
{
    for (const char* f : {"PQenterPipelineMode", "PQexitPipelineMode", "PQpipelineSync"}) {
        if (qstrcmp(name, f) == 0)
            return true;
    }
    return false;
}

// The loaded file that holds the code of `driver` (its plugin), as a handle:
// a name looked up in it is searched in that file and the libraries it needs,
// in the order the driver's own calls were bound. Null when that very file
// cannot be reached. Never closed: the functions found must stay.
void* driverFile(const QSqlDriver& driver)
{
    // An object with virtual functions starts with its virtual table, which
    // lies in the file of the class's code.
    const void* vtable = *reinterpret_cast<const void* const*>(&driver);
    Dl_info info{};
    link_map* holder = nullptr;
    if (!dladdr1(vtable, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || !info.dli_fname || !holder)
        return nullptr;
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    // The name may stand for another object than the one loaded (the program
    // itself, a file replaced since): only the very same object will do.
    link_map* opened = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &opened) != 0 || opened != holder) {
        dlclose(handle);
        return nullptr;
    }
    return handle;
}

// Looks up the functions of one client library where the driver's calls
// bind to them, and notes the first thing that makes it unsure.
class Finder {
public:
    explicit Finder(const QSqlDriver& driver) : m_file(driverFile(driver))
    {
        if (!m_file)
            problem = QStringLiteral("드라이버 플러그인 파일을 찾을 수 없습니다");
    }
    const void* file() const { return m_file; }

    void* find(const char* name)
    {
        if (!problem.isEmpty())
            return nullptr;
        void* ours = dlsym(m_file, name);
        if (!ours) {
            // Not visible: the driver has its own copy built in, or the
            // library it loaded is too old.
            if (!isOptional(name))
                problem = QStringLiteral("드라이버가 쓰는 라이브러리에서 %1 함수를 찾을 수 없습니다").arg(QLatin1String(name));
            return nullptr;
        }
        // A definition in the process's global scope comes first for the
        // driver's calls too: when it is another one, which copy holds the
        // driver's connection is not known.
        void* global = dlsym(RTLD_DEFAULT, name);
        if (global && global != ours) {
            problem = QStringLiteral("%1 함수가 프로세스 안에 서로 다른 두 벌 있습니다").arg(QLatin1String(name));
            return nullptr;
        }
        return ours;
    }

    QString problem;

private:
    void* m_file;
};

template <typename Api>
struct Binding {
    Api api;
    bool bound = false;
    // The driver file the functions were found from.
    const void* file = nullptr;
};

Binding<Pq>& pqBinding()
{
    static Binding<Pq> b;
    return b;
}

Binding<Sqlite>& sqliteBinding()
{
    static Binding<Sqlite> b;
    return b;
}

// Finds the functions with `findAll`, unless they were found from this very
// driver file already: then they stay as they are.
template <typename Api, typename FindAll>
QString bind(Binding<Api>& binding, const QSqlDriver& driver, FindAll findAll)
{
    Finder finder(driver);
    if (binding.bound && finder.file() == binding.file)
        return QString();
    Api api;
    findAll(api, finder);
    binding.bound = finder.problem.isEmpty();
    binding.api = binding.bound ? api : Api();
    binding.file = binding.bound ? finder.file() : nullptr;
    return finder.problem;
}

template <typename Api>
const Api& bound(const Binding<Api>& binding, const char* library)
{
    if (!binding.bound)
        throw DbError(QStringLiteral("클라이언트 라이브러리 %1을(를) 쓸 수 없습니다.").arg(QLatin1String(library)));
    return binding.api;
}

} // namespace

#define ZOV_CLIENT_FIND(f) api.f = reinterpret_cast<decltype(api.f)>(finder.find(#f));

QString bindPq(const QSqlDriver& driver)
{
    return bind(pqBinding(), driver, [](Pq& api, Finder& finder) { ZOV_PQ_FUNCTIONS(ZOV_CLIENT_FIND) });
}

QString bindSqlite(const QSqlDriver& driver)
{
    return bind(sqliteBinding(), driver, [](Sqlite& api, Finder& finder) { ZOV_SQLITE_FUNCTIONS(ZOV_CLIENT_FIND) });
}

const Pq& pq() { return bound(pqBinding(), "libpq"); }

const Sqlite& sqlite() { return bound(sqliteBinding(), "SQLite"); }

} // namespace db::client
