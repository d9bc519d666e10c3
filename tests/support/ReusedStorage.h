// Storage for one object at a time, owned by nobody in the scene: each object made frees the
// one before and takes its address, as an allocator is free to hand a freed object's address to
// the next one made.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace support {

template <class T>
class TReusedStorage {
public:
    TReusedStorage() = default;
    TReusedStorage(const TReusedStorage&) = delete;
    TReusedStorage& operator=(const TReusedStorage&) = delete;
    ~TReusedStorage() { Free(); }

    // Frees the object held, if any (it leaves its parent as it goes), and makes a new one at
    // the same address.
    T* Make() {
        Free();
        Held_ = ::new (static_cast<void*>(Bytes_)) T;
        return Held_;
    }
    void Free() {
        if (Held_) std::destroy_at(Held_);
        Held_ = nullptr;
    }

private:
    alignas(T) std::byte Bytes_[sizeof(T)];
    T* Held_ = nullptr;
};

}  // namespace support
