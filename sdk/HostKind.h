// Which host sent a command.
#pragma once

#include "sdk/EffectInterface.h"

namespace tolvar {

inline bool isPremiere(const PF_InData* in) { return in != nullptr && in->appl_id == kPremiereAppId; }

// Acquires a suite through the basic suite for one scope and releases it with the same name and version.
template <typename Suite>
class ScopedSuite {
public:
    ScopedSuite(SPBasicSuite* basic, const char* name, A_long version) : basic_(basic), name_(name), version_(version) {
        if (basic_ == nullptr || basic_->AcquireSuite == nullptr) return;
        const void* acquired = nullptr;
        acquired_ = basic_->AcquireSuite(name_, version_, &acquired) == 0;
        if (acquired_) suite_ = static_cast<const Suite*>(acquired);
    }
    ~ScopedSuite() {
        if (acquired_ && basic_->ReleaseSuite != nullptr) basic_->ReleaseSuite(name_, version_);
    }
    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;

    const Suite* get() const { return suite_; }
    const Suite* operator->() const { return suite_; }
    explicit operator bool() const { return suite_ != nullptr; }

private:
    SPBasicSuite* basic_;
    const char* name_;
    A_long version_;
    const Suite* suite_ = nullptr;
    bool acquired_ = false;
};

}  // namespace tolvar
