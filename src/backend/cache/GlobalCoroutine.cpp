/*
 * Feeds queued routines to a fixed set of workers and owns the file thread. Start launches the
 * workers, which take from the front of their queue and look again each frame while it is empty.
 * OnDestroy stops them before clearing the queues they point to.
 */
#include "backend/cache/GlobalCoroutine.h"

GlobalCoroutine::~GlobalCoroutine() = default;

void GlobalCoroutine::AddTextureRequest(engine::Routine re) {
    if (re.Valid()) _textureRequestTask.push_back(std::move(re));
}

void GlobalCoroutine::AddWebRequest(engine::Routine re) {
    if (re.Valid()) _webRequestTask.push_back(std::move(re));
}

CacheFileWorker& GlobalCoroutine::FileWorker() {
    // Created on first use, so no thread exists until a file job is needed.
    if (!fileWorker_) fileWorker_ = std::make_unique<CacheFileWorker>();
    return *fileWorker_;
}

void GlobalCoroutine::Start() {
    for (int i = 0; i < WorkerCount; ++i) {
        StartCoroutine(Worker(&_webRequestTask));
        StartCoroutine(Worker(&_textureRequestTask));
    }
    // Read once; later changes of resolution are not followed.
    Resolution = CurrentResolution ? CurrentResolution() : ScreenResolution{};
}

engine::Routine GlobalCoroutine::Worker(std::deque<engine::Routine>* queue) {
    for (;;) {
        if (queue->empty()) {
            co_await engine::WaitFrame();
            continue;
        }
        engine::Routine next = std::move(queue->front());
        queue->pop_front();
        // The worker goes on only when this routine has ended.
        co_await next;
    }
}

void GlobalCoroutine::OnDestroy() {
    StopAllCoroutines();
    _textureRequestTask.clear();
    _webRequestTask.clear();
    // Writes still queued finish before the thread goes.
    fileWorker_.reset();
    MonoSingleton<GlobalCoroutine>::OnDestroy();
}
