#pragma once

// The base of every room message body and the score body. They live in the
// shell because the shared ChannelScoreEvent carries a score body and the
// shell may not include battle code; the other bodies are in battle/room.

class RTMMessage {
public:
    virtual ~RTMMessage() = default;
};

// A battler's current total score of the battle (room message type 1).
class RTMMessageScore : public RTMMessage {
public:
    int Score = 0;

    RTMMessageScore() = default;
    explicit RTMMessageScore(int score) : Score(score) {}

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("Score", self.Score);
    }
};
