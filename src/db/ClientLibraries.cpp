#include "db/ClientLibraries.h"

#include "platform/Errors.h"

#include <dlfcn.h>
#include <memory>

namespace db::client {
namespace {

// RTLD_NOLOAD: only the copy already in the process, the driver's own.
void* loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        throw DbError(QStringLiteral("클라이언트 라이브러리 %1을(를) 찾을 수 없습니다.").arg(QLatin1String(soname)));
    return handle;
}

// Never freed: prepared statements are still let go while the process ends,
// after function-local objects of this file would be gone.
template <typename Api, typename Fill>
const Api& resolve(const Api*& api, const char* soname, Fill fill)
{
    if (!api) {
        auto made = std::make_unique<Api>();
        void* handle = loaded(soname);
        fill(*made, handle);
        api = made.release();
    }
    return *api;
}

void* symbol(void* handle, const char* name)
{
    void* f = dlsym(handle, name);
    if (!f)
        throw DbError(QStringLiteral("클라이언트 라이브러리에 %1이(가) 없습니다.").arg(QLatin1String(name)));
    return f;
}

} // namespace

#define ZOV_CLIENT_RESOLVE(f) api.f = reinterpret_cast<decltype(api.f)>(symbol(handle, #f));

const Pq& pq()
{
    static const Pq* api = nullptr;
    return resolve(api, "libpq.so.5", [](Pq& api, void* handle) { ZOV_PQ_FUNCTIONS(ZOV_CLIENT_RESOLVE) });
}

const Sqlite& sqlite()
{
    static const Sqlite* api = nullptr;
    return resolve(api, "libsqlite3.so.0", [](Sqlite& api, void* handle) { ZOV_SQLITE_FUNCTIONS(ZOV_CLIENT_RESOLVE) });
}

} // namespace db::client
