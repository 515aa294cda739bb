#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace wavelith
{
//==============================================================================
/**
    The one way an editor's views learn of parameter changes, and the one timer that repaints
    the views that need it: one listener per editor instead of one per parameter and view.

    A view subscribes to the parameters it shows with a callback. A change made on the message
    thread runs the callbacks of its subscribers at once; a change made on any other thread
    (host automation on the audio thread, a host's worker) only raises a flag there, and the
    callbacks run at the next message-loop cycle, once however many changes came before. The
    callbacks read the parameters' present values, so the latest value always wins, and no
    callback ever runs on the audio thread.

    The hub listens only to parameters somebody subscribed to. It must outlive its
    subscriptions. Message thread, except for the notifications it receives.
*/
class ParameterHub : private juce::AudioProcessorValueTreeState::Listener,
                     private juce::AsyncUpdater,
                     private juce::Timer
{
public:
    /** The period of the repaint timer: 20 Hz. */
    static constexpr int repaintIntervalMs = 50;

    /** @param state  the value tree state whose parameters the views show; must outlive this */
    explicit ParameterHub (juce::AudioProcessorValueTreeState& state);
    ~ParameterHub() override;

    /** The value tree state the views show. */
    juce::AudioProcessorValueTreeState& getState() const noexcept { return state; }

    //==============================================================================
    /** Keeps a callback registered while it lives; destroying it (or
        assigning another) unregisters. Move-only.
    */
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription (Subscription&&) noexcept;
        Subscription& operator= (Subscription&&) noexcept;
        ~Subscription();

    private:
        friend class ParameterHub;
        Subscription (ParameterHub* hub, int id) noexcept : hub (hub), id (id) {}

        ParameterHub* hub = nullptr;
        int id = 0;
    };

    /** Runs `onChange` on the message thread after any of the parameters changed (see the class
        comment for when). IDs the state does not know are ignored. It does not run now: read
        the present values yourself when you subscribe.
    */
    [[nodiscard]] Subscription subscribe (const juce::StringArray& parameterIDsToWatch, std::function<void()> onChange);

    /** Runs `onTick` at every tick of the timer, for views that look at something other than a
        parameter (the audio thread's values) and repaint only when it changed.
    */
    [[nodiscard]] Subscription everyTick (std::function<void()> onTick);

private:
    struct Entry
    {
        std::vector<int> indices;
        std::function<void()> onChange;
        std::function<void()> onTick;
    };

    void unsubscribe (int id);
    void deliver();

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& state;
    std::vector<juce::String> parameterIDs;  // by index
    std::map<juce::String, int> indexOfID;   // read-only after construction: safe on any thread

    // Raised by whichever thread changed the parameter, taken by the message thread.
    std::unique_ptr<std::atomic<bool>[]> changed;

    std::vector<int> subscriberCounts; // per parameter index: listening while above zero
    std::map<int, Entry> entries;
    int nextId = 1;
    bool isDelivering = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterHub)
};

} // namespace wavelith
