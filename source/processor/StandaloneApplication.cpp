/*
 * Decides where the standalone program keeps its settings and runs it in the framework's plug-in
 * window. The constructor picks the file and carries over one saved under an earlier name, before
 * initialise() opens the settings for the window. On quitting, the plug-in's state is stored
 * first, then open dialogs are dismissed, and shutdown() destroys the window before the settings
 * are written.
 */
#include "processor/StandaloneApplication.h"

namespace wavelith
{
juce::PropertiesFile::Options StandaloneSettings::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    // Without a leading dot the suffix is appended to the whole name instead of replacing what
    // follows the name's last dot.
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    // Without a folder name the file would land directly in the home directory.
    options.folderName = "~/.config";
   #endif
    return options;
}

void StandaloneSettings::adoptEarlierFile (const juce::PropertiesFile::Options& options)
{
    auto earlierOptions = options;
    // With the dot, a name such as "Synth 1.2" gives "Synth 1.settings" instead of "Synth
    // 1.2.settings". For a name without a dot both paths are equal and nothing is copied.
    earlierOptions.filenameSuffix = "." + options.filenameSuffix;
    const auto file = options.getDefaultFile();
    const auto earlier = earlierOptions.getDefaultFile();

    // Settings already present under the new name are never overwritten, and the earlier file
    // stays where it is.
    if (earlier != file && earlier.existsAsFile() && ! file.exists())
        earlier.copyFileTo (file);
}

} // namespace wavelith

//==============================================================================
// The framework's Standalone wrapper is built to ask for this application (see source/).
#if JucePlugin_Build_Standalone

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// After the modules it builds on; the header expects them.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace wavelith
{
namespace
{
/** The framework's Standalone application with our settings file; otherwise the same. */
class StandaloneApplication : public juce::JUCEApplication
{
public:
    StandaloneApplication()
    {
        const auto options = StandaloneSettings::getOptions();
        // Has to run before getUserSettings(), which creates the properties file object and loads
        // what is on disk.
        StandaloneSettings::adoptEarlierFile (options);
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The final false leaves ownership of the settings with appProperties; the window only
        // borrows the pointer.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window goes first because it uses the settings; saving afterwards includes what it
        // writes while closing.
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // True when a modal component was open. Its dismissal finishes asynchronously, so quitting
        // is tried again 100 ms later, and repeatedly until none is left.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                // Looked up afresh, since the application may be gone by the time the delay has
                // passed.
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

} // namespace wavelith

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new wavelith::StandaloneApplication();
}

#endif
