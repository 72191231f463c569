#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <juce_audio_processors/format_types/pslextensions/ipslcontextinfo.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A host that reaches the built bundle only through its raw VST3 interfaces, as a DAW does: the
// module entry, the factory, a component and an edit controller connected to each other, the
// processing set-up and blocks of audio with automation. It touches no JUCE of the plug-in's.
namespace Vst3
{
using namespace Steinberg;

// Host-side objects live as long as the plug-in that holds them, so they count no references.
template <typename Interface> class Host_Object : public Interface
{
public:
    tresult PLUGIN_API queryInterface(const TUID query, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(query, FUnknown_iid) || FUnknownPrivate::iidEqual(query, interface_iid))
        {
            *obj = static_cast<Interface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

protected:
    explicit Host_Object(const TUID own) : interface_iid(own) {}

private:
    const char* interface_iid;
};

// One parameter's automation points for one block, in fixed storage: the plug-in reads it and, for
// its output changes, writes it on the audio thread.
class Param_Value_Queue final : public Host_Object<Vst::IParamValueQueue>
{
public:
    static constexpr int32 max_points = 16;

    Param_Value_Queue() : Host_Object(Vst::IParamValueQueue_iid) {}
    void reset(Vst::ParamID id_) { id = id_, count = 0; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override;

private:
    struct Point
    {
        int32 offset;
        Vst::ParamValue value;
    };
    Vst::ParamID id = 0;
    int32 count = 0;
    std::array<Point, max_points> points{};
};

class Parameter_Changes final : public Host_Object<Vst::IParameterChanges>
{
public:
    static constexpr int32 max_parameters = 64;

    Parameter_Changes() : Host_Object(Vst::IParameterChanges_iid) {}
    void clear() { count = 0; }
    // Appends a point to the parameter's queue (made on first use); points go in offset order.
    void add(Vst::ParamID id, int32 offset, double value);

    int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override;

private:
    int32 count = 0;
    std::array<Param_Value_Queue, max_parameters> queues;
};

// The host's mixer channel, offered through the context-info extension: a name and a colour
// (the extension's integer, red in its lowest byte). Records which keys the plug-in reads and on
// which thread, whatever thread that is.
class Channel_Context final : public Host_Object<Presonus::IContextInfoProvider2>
{
public:
    Channel_Context() : Host_Object(Presonus::IContextInfoProvider2_iid) {}

    tresult PLUGIN_API queryInterface(const TUID query, void** obj) override;
    tresult PLUGIN_API getContextInfoValue(int32& value, FIDString id) override;
    tresult PLUGIN_API getContextInfoString(Vst::TChar* text, int32 max_chars, FIDString id) override;
    tresult PLUGIN_API getContextInfoValue(double&, FIDString) override { return kResultFalse; }
    tresult PLUGIN_API setContextInfoValue(FIDString, double) override { return kResultFalse; }
    tresult PLUGIN_API setContextInfoValue(FIDString, int32) override { return kResultFalse; }
    tresult PLUGIN_API setContextInfoString(FIDString, Vst::TChar*) override { return kResultFalse; }

    // Waits until the plug-in has read `key`; returns the thread it read it on, or a default id
    // after `timeout`.
    std::thread::id wait_for_read(const std::string& key, std::chrono::milliseconds timeout);

    static constexpr const char16_t* name = u"Strings";
    static constexpr int32 colour = static_cast<int32>(0xff332211u);

private:
    void note_read(FIDString id);

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, std::thread::id>> read;
};

// Records restartComponent calls: which flags arrived and on which thread. Offers the host's
// channel through the context-info extension.
class Component_Handler final : public Host_Object<Vst::IComponentHandler>
{
public:
    Component_Handler() : Host_Object(Vst::IComponentHandler_iid) {}

    tresult PLUGIN_API queryInterface(const TUID query, void** obj) override;

    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override;

    // Waits until a restart carrying `flag` has arrived; returns the thread it arrived on, or a
    // default id after `timeout`.
    std::thread::id wait_for(int32 flag, std::chrono::milliseconds timeout);

    Channel_Context channel;

private:
    std::mutex mutex;
    std::condition_variable arrived;
    int32 flags_seen = 0;
    std::thread::id thread_of_last;
};

class Host_Application final : public Host_Object<Vst::IHostApplication>
{
public:
    Host_Application() : Host_Object(Vst::IHostApplication_iid) {}
    tresult PLUGIN_API getName(Vst::String128 name) override;
    // Component and controller are connected directly, so the plug-in needs no host messages.
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

// The loaded bundle, set up for 48 kHz, 512-sample blocks, stereo main in and out and a stereo
// sidechain, its buffers filled with a tone (main) and noise (sidechain) for every block.
class Plugin
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int32 block = 512;
    static constexpr int32 channels = 2;

    // `bundle` is the .vst3 directory; failures leave `error` set and nothing loaded.
    explicit Plugin(const std::string& bundle);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    std::string error;

    // The plug-in's numeric ID for a parameter ID string, as the VST3 wrapper derives it.
    static Vst::ParamID vst_id(const std::string& parameter);
    // The controller's description of a parameter; false when it has none with that ID.
    bool parameter_info(Vst::ParamID id, Vst::ParameterInfo& info);
    // The parameter the controller flags as the host's bypass; false when there is none.
    bool host_bypass(Vst::ParamID& id);
    // The names in the controller's first program list; none when it lists no programs.
    std::vector<std::string> program_names();

    bool start_processing();
    // One block with `changes` as its automation. Call on the audio thread.
    tresult process(Parameter_Changes& changes);
    // Parameter changes with no audio, as a host sends them while the transport is stopped.
    tresult flush(Parameter_Changes& changes);
    uint32 latency() { return processor->getLatencySamples(); }
    // The host's gain-reduction query on the controller; false when the controller does not answer it.
    bool gain_reduction_db(double& db);
    // The controller's context-info handler, with a reference the caller releases; null when the
    // controller does not answer the query.
    Presonus::IContextInfoHandler2* context_handler();
    // The last value the last block reported for an output parameter; false if it reported none.
    bool output_value(Vst::ParamID id, double& value);

    // The last block's main output.
    const std::array<std::vector<float>, channels>& output() const { return out; }

    Component_Handler handler;

private:
    void fill_input();

    Host_Application host;
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* component_point = nullptr;
    Vst::IConnectionPoint* controller_point = nullptr;
    bool processing = false;

    std::array<std::vector<float>, channels> in, sidechain, out;
    std::array<float*, channels> in_pointers{}, sidechain_pointers{}, out_pointers{};
    std::array<Vst::AudioBusBuffers, 2> input_buses{};
    Vst::AudioBusBuffers output_bus{};
    Parameter_Changes output_changes;
    int64 position = 0;
};
} // namespace Vst3
