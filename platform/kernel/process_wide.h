// The platform's process-wide objects: made on first use and never
// destroyed. Tasks, the timer thread and driver callbacks may still reach
// them while the process exits, after static destruction has begun; an
// object with a destructor at namespace scope would be gone by then.
#pragma once

namespace win16::kernel {

// The one T of the process. Tag tells apart holders of the same type: a
// generic type (a std::map, a mutex) is held under a tag of its own, a local
// struct declared where it is used, so that two holders never share one.
template <class T, class Tag = T> T& process_wide() {
    static T* const object = new T();
    return *object;
}

} // namespace win16::kernel
