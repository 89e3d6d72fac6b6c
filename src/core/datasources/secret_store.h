// Where saved database passwords live: the desktop's secret service when one runs, otherwise
// the memory of the running program. Project files keep only the user name.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vellum::core {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The password saved for a user of an alias (alias compared ignoring case).
    virtual std::optional<std::string> Lookup(const std::string &alias,
                                              const std::string &user) = 0;
    virtual void Store(const std::string &alias, const std::string &user,
                       const std::string &password) = 0;
    virtual void Remove(const std::string &alias, const std::string &user) = 0;
    // "secret service" or "memory", for messages.
    virtual std::string Kind() const = 0;
};

// Passwords kept for the running program only.
class MemorySecretStore : public SecretStore {
public:
    std::optional<std::string> Lookup(const std::string &alias, const std::string &user) override;
    void Store(const std::string &alias, const std::string &user,
               const std::string &password) override;
    void Remove(const std::string &alias, const std::string &user) override;
    std::string Kind() const override { return "memory"; }

private:
    std::map<std::pair<std::string, std::string>, std::string> m_passwords;
};

// The desktop's secret service through libsecret when a session bus is there and the service
// answers; otherwise a MemorySecretStore.
std::unique_ptr<SecretStore> MakeSecretStore();

} // namespace vellum::core
