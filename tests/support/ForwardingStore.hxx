// A store that passes each call on to another: the base of test stores that change one call
// (a store that fails, or ends the process, at a given write) and leave the rest as they are.
#pragma once

#include "store/Store.hxx"

#include <string>
#include <string_view>
#include <vector>

namespace tessaril::testing
{

class ForwardingStore : public Store
{
public:
    explicit ForwardingStore(Store& inner) : inner_(inner) {}

    std::string ReadValue(Root r, std::string_view k, std::string_view n,
                          std::string_view f) override
    {
        return inner_.ReadValue(r, k, n, f);
    }
    void WriteValue(Root r, std::string_view k, std::string_view n, std::string_view t) override
    {
        inner_.WriteValue(r, k, n, t);
    }
    void DeleteValue(Root r, std::string_view k, std::string_view n) override
    {
        inner_.DeleteValue(r, k, n);
    }
    void DeleteKey(Root r, std::string_view k) override { inner_.DeleteKey(r, k); }
    bool KeyExists(Root r, std::string_view k) override { return inner_.KeyExists(r, k); }
    std::vector<std::string> ValueNames(Root r, std::string_view k) override
    {
        return inner_.ValueNames(r, k);
    }
    std::vector<std::string> SubkeyNames(Root r, std::string_view k) override
    {
        return inner_.SubkeyNames(r, k);
    }
    void BeginTransaction() override { inner_.BeginTransaction(); }
    void CommitTransaction() override { inner_.CommitTransaction(); }
    void RollbackTransaction() override { inner_.RollbackTransaction(); }

private:
    Store& inner_;
};

} // namespace tessaril::testing
