#pragma once

#include <mutex>

// The one process-wide instance of T, created on first use and never destroyed.
template <class T>
class Singleton {
public:
    static T* GetInstance() {
        std::call_once(instanceFlag_, [] { m_pInstance = new T(); });
        return m_pInstance;
    }

private:
    static T* m_pInstance;
    static std::once_flag instanceFlag_;
};

template <class T>
T* Singleton<T>::m_pInstance = nullptr;
template <class T>
std::once_flag Singleton<T>::instanceFlag_;
