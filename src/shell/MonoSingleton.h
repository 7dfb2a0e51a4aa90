#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

// The readable name of a type, as the singleton names its object.
template <class T>
std::string FullTypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}

// A lazy, lock-protected singleton component: the first Instance finds the
// scene's object of class T or creates one (named "<type> (Singleton)") that
// is kept across scene loads. Once the application quits, or the
// registered instance is destroyed, Instance gives null for the rest of the
// run. Destroying some other object of class T leaves the registered one in
// place. Use Instance on the main thread.
template <class T>
class MonoSingleton : public engine::Component {
public:
    static T* Instance() {
        engine::App* app = engine::App::Current();
        if (!app) return nullptr;
        ResetIfNewApp(app);
        if (m_ShuttingDown || app->IsQuitting()) return nullptr;
        std::lock_guard lock(m_Lock);
        if (!m_Instance.Get()) {
            if (T* found = engine::GameObject::FindObjectOfType<T>()) {
                m_Instance = found;
            } else {
                engine::GameObject* go = engine::GameObject::Create(FullTypeName<T>() + " (Singleton)");
                m_Instance = go->AddComponent<T>();
                engine::GameObject::DontDestroyOnLoad(go);
            }
        }
        return m_Instance.Get();
    }

    void OnApplicationQuit() override { m_ShuttingDown = true; }
    void OnDestroy() override {
        if (m_Instance.Get() == static_cast<T*>(this)) m_ShuttingDown = true;
    }

private:
    // The state belongs to one run of the application; a test that starts a
    // new App starts afresh.
    static void ResetIfNewApp(engine::App* app) {
        if (m_App == app->Generation()) return;
        m_App = app->Generation();
        m_ShuttingDown = false;
        m_Instance = nullptr;
    }

    static inline bool m_ShuttingDown = false;
    static inline std::mutex m_Lock;
    static inline engine::Weak<T> m_Instance;
    static inline uint64_t m_App = 0;
};

// A scene-bound singleton: the instance lives on the scene object named
// "MonoSingletonBrakmoor" and goes with its scene.
template <class T>
class MonoSingletonBrakmoor : public engine::Component {
public:
    static T* Instance() {
        if (!_instance.Get()) {
            engine::GameObject* go = engine::GameObject::Find("MonoSingletonBrakmoor");
            if (!go) go = engine::GameObject::Create("MonoSingletonBrakmoor");
            T* t = go->GetComponent<T>();
            _instance = t ? t : go->AddComponent<T>();
        }
        return _instance.Get();
    }

private:
    static inline engine::Weak<T> _instance;
};

// A stack of reusable plain objects; New takes the top one or constructs.
template <class T>
class ObjectPoolManager {
public:
    T New() {
        if (!m_obj.empty()) {
            T top = std::move(m_obj.back());
            m_obj.pop_back();
            return top;
        }
        return T();
    }

private:
    std::vector<T> m_obj;
};

