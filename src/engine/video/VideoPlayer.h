#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/media/Texture.h"

namespace engine {

enum class VideoPlayerEvent {
    Started,          // playback began (also on every resume)
    FirstFrameReady,  // the opened media's first picture can be shown
    FinishedPlaying,  // the end was reached (never while looping)
    Error,            // the media cannot be opened or read; see lastError()
};

// A video player on an object: one media (a file path or an http(s) URL)
// at a time. Every call and every event is on the main thread; the player
// advances in its Update. States: no media, opening, open and waiting,
// playing, paused, finished.
class VideoPlayer : public Component {
public:
    struct TimeRange {
        double start = 0;
        double duration = 0;
    };

    // Raised from the player's Update. The second argument is the error text
    // for Error (without the URL's query), empty otherwise.
    std::function<void(VideoPlayerEvent, const std::string&)> onEvent;
    // At the end, start over instead of finishing (results clips).
    bool loop = false;

    // Replaces what was open without an event. With `autoPlay` playback
    // starts once the media is ready; else it waits at its start.
    virtual void OpenMedia(const std::string& url, bool autoPlay) = 0;
    virtual void CloseMedia() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Pauses and goes back to the start; the media stays open.
    virtual void Stop() = 0;
    // Exact: the next picture shown is the one at `seconds`. A seek asked
    // while the media opens is applied once it is ready.
    virtual void Seek(double seconds) = 0;

    virtual bool hasMedia() const = 0;
    virtual const std::string& url() const = 0;
    // Seconds from the start; 0 without media.
    virtual double time() const = 0;
    virtual double duration() const = 0;
    virtual bool isPlaying() const = 0;
    // Opening, seeking, or waiting for decoded pictures.
    virtual bool isBuffering() const = 0;
    virtual bool isFinished() const = 0;
    // Playing but held up waiting for data.
    bool isStalled() const { return isPlaying() && isBuffering(); }
    // (0, 0) until the media's information is known.
    virtual TimeRange seekableRange() const = 0;
    // The picture shown now (one texture per media; null before the first
    // picture).
    virtual TexturePtr texture() const = 0;
    virtual const std::string& lastError() const = 0;

protected:
    void Raise(VideoPlayerEvent event, const std::string& text = {}) {
        if (onEvent) onEvent(event, text);
    }
};

// A URL for logs and error texts: the query (tokens, signatures) left out.
std::string UrlWithoutQuery(const std::string& url);

}  // namespace engine
