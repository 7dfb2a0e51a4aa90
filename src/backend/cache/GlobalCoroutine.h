#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "backend/cache/CacheFileWorker.h"
#include "engine/core/Routine.h"
#include "shell/MonoSingleton.h"

// A screen resolution as the host saw it when it started.
struct ScreenResolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// A scene-independent object on which code without an object of its own
// runs its routines (StartCoroutine / StopCoroutine on the instance), and
// which serves two queues of routines with ten workers each: at most ten
// routines of a queue run at a time, in the order they were queued.
class GlobalCoroutine : public MonoSingleton<GlobalCoroutine> {
public:
    static constexpr int WorkerCount = 10;

    // The screen's resolution when the host started.
    static inline ScreenResolution Resolution;
    // Where that comes from (the window layer sets it); unset gives 0 x 0.
    static inline std::function<ScreenResolution()> CurrentResolution;

    ~GlobalCoroutine() override;

    void AddTextureRequest(engine::Routine re);
    void AddWebRequest(engine::Routine re);

    size_t PendingTextureRequests() const { return _textureRequestTask.size(); }
    size_t PendingWebRequests() const { return _webRequestTask.size(); }

    // The image cache's file thread; lives as long as the host.
    CacheFileWorker& FileWorker();

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Worker(std::deque<engine::Routine>* queue);

    std::deque<engine::Routine> _textureRequestTask;
    std::deque<engine::Routine> _webRequestTask;
    std::unique_ptr<CacheFileWorker> fileWorker_;
};
