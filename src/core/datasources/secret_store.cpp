// Saved passwords: libsecret when a secret service runs, else memory.
#include "core/datasources/secret_store.h"

#include "engine/unicode.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace vellum::core {

namespace {

// The memory store's map key: the alias upper-cased, so that "Main" and "MAIN" reach the same
// password, and the user name compared exactly as given.
std::pair<std::string, std::string> MemoryKey(const std::string &alias, const std::string &user)
{
    return {engine::Utf8Upper(alias), user};
}

// The one schema used by lookup, store and clear. A password is found again only through the same
// two attributes, so every caller passes the alias upper-cased. The static builds the schema once
// per run, and the entry with a nullptr name ends libsecret's attribute list.
const SecretSchema *VellumSchema()
{
    static const SecretSchema schema = {"org.vellum.DatabaseLogin",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"alias", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// The secret service; falls back to memory for the rest of the run when a call fails.
class LibsecretStore : public SecretStore {
public:
    // Once any service call has failed, every lookup goes to m_memory. Passwords kept only in the
    // secret service are then no longer returned for the rest of the run.
    std::optional<std::string> Lookup(const std::string &alias, const std::string &user) override
    {
        if (m_failed)
            return m_memory.Lookup(alias, user);
        GError *error = nullptr;
        const std::string key = engine::Utf8Upper(alias);
        gchar *password = secret_password_lookup_sync(VellumSchema(), nullptr, &error, "alias",
                                                      key.c_str(), "user", user.c_str(), nullptr);
        // Only an error switches the store to memory; a password that is simply absent returns
        // nullopt and keeps using the service.
        if (error) {
            g_error_free(error);
            m_failed = true;
            return m_memory.Lookup(alias, user);
        }
        if (!password)
            return std::nullopt;
        // The text is copied into a std::string before secret_password_free releases libsecret's
        // buffer.
        std::string result = password;
        secret_password_free(password);
        return result;
    }

    void Store(const std::string &alias, const std::string &user,
               const std::string &password) override
    {
        if (!m_failed) {
            GError *error = nullptr;
            const std::string key = engine::Utf8Upper(alias);
            const std::string label = "Vellum database login " + alias + " (" + user + ")";
            secret_password_store_sync(VellumSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                       password.c_str(), nullptr, &error, "alias", key.c_str(),
                                       "user", user.c_str(), nullptr);
            // On success the password is not also put in m_memory, so memory holds only passwords
            // stored after a failure.
            if (!error)
                return;
            g_error_free(error);
            m_failed = true;
        }
        m_memory.Store(alias, user, password);
    }

    // Memory is cleared first in every state, so a password stored there after a failure is gone
    // too. A service error here is dropped and, unlike in Lookup and Store, does not switch the
    // store to memory.
    void Remove(const std::string &alias, const std::string &user) override
    {
        m_memory.Remove(alias, user);
        if (m_failed)
            return;
        GError *error = nullptr;
        const std::string key = engine::Utf8Upper(alias);
        secret_password_clear_sync(VellumSchema(), nullptr, &error, "alias", key.c_str(), "user",
                                   user.c_str(), nullptr);
        if (error)
            g_error_free(error);
    }

    std::string Kind() const override { return m_failed ? "memory" : "secret service"; }

private:
    // Set by the first failing lookup or store and never cleared again.
    bool m_failed = false;
    MemorySecretStore m_memory;
};

} // namespace

std::optional<std::string> MemorySecretStore::Lookup(const std::string &alias,
                                                     const std::string &user)
{
    const auto it = m_passwords.find(MemoryKey(alias, user));
    if (it == m_passwords.end())
        return std::nullopt;
    return it->second;
}

void MemorySecretStore::Store(const std::string &alias, const std::string &user,
                              const std::string &password)
{
    m_passwords[MemoryKey(alias, user)] = password;
}

void MemorySecretStore::Remove(const std::string &alias, const std::string &user)
{
    m_passwords.erase(MemoryKey(alias, user));
}

// Any non-empty bus address yields a LibsecretStore; whether the service really answers is learned
// only at its first call, which may fall back to memory.
std::unique_ptr<SecretStore> MakeSecretStore()
{
    // Without a session bus libsecret would try to start one; a headless run keeps memory.
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An unset variable and an empty one both count as no session bus.
    if (!bus || !*bus)
        return std::make_unique<MemorySecretStore>();
    return std::make_unique<LibsecretStore>();
}

} // namespace vellum::core
