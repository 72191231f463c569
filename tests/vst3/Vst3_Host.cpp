/*
 * Implements the test host's VST3 side: fixed-capacity parameter queues that the plug-in reads as
 * automation and writes as output changes, a channel context and component handler that record
 * what the plug-in asks for and on which thread, and the Plugin wrapper around the loaded library.
 * Plugin's constructor runs its steps in order (dlopen, ModuleEntry, factory, first audio-effect
 * class, component, controller, handler, connection) and stops at the first failure with `error`
 * set. The destructor undoes them in reverse, skipping any that never happened. Tests call
 * start_processing once before process, which refills the input per block; flush sends parameter
 * changes with no audio.
 */
#include "vst3/Vst3_Host.h"

#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <dlfcn.h>

namespace Vst3
{
// The index is checked against the points actually added, not against max_points, so slots beyond
// the count are never read.
tresult PLUGIN_API Param_Value_Queue::getPoint(int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    offset = points[(size_t) index].offset;
    value = points[(size_t) index].value;
    return kResultOk;
}

// When the queue is full nothing is written and `index` is left as it was; the offset-order rule
// is not checked here.
tresult PLUGIN_API Param_Value_Queue::addPoint(int32 offset, Vst::ParamValue value, int32& index)
{
    if (count == max_points)
        return kOutOfMemory;
    index = count++;
    points[(size_t) index] = {offset, value};
    return kResultOk;
}

// When either the 64-parameter table or the queue's 16 points are full, the point is dropped and
// nothing is reported to the caller.
void Parameter_Changes::add(Vst::ParamID id, int32 offset, double value)
{
    int32 index = 0;
    int32 point = 0;
    if (auto* queue = addParameterData(id, index))
        queue->addPoint(offset, value, point);
}

Vst::IParamValueQueue* PLUGIN_API Parameter_Changes::getParameterData(int32 index)
{
    // Only the first `count` queues are live; slots past it may hold an earlier block's points but
    // cannot be reached.
    return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API Parameter_Changes::addParameterData(const Vst::ParamID& id, int32& index)
{
    // The linear search reuses an existing queue for the same ID, so repeated adds for one
    // parameter in a block share one queue instead of making a duplicate.
    for (index = 0; index < count; ++index)
        if (queues[(size_t) index].getParameterId() == id)
            return &queues[(size_t) index];
    if (count == max_parameters)
        return nullptr;
    index = count++;
    // reset sets the ID and zeroes the point count, discarding whatever an earlier block left in
    // this slot after clear().
    queues[(size_t) index].reset(id);
    return &queues[(size_t) index];
}

tresult PLUGIN_API Channel_Context::queryInterface(const TUID query, void** obj)
{
    // Only the first version of the interface is handled here; the base answers FUnknown and the
    // second version, which is this class's own interface ID.
    if (FUnknownPrivate::iidEqual(query, Presonus::IContextInfoProvider_iid))
    {
        *obj = static_cast<Presonus::IContextInfoProvider*>(this);
        return kResultOk;
    }
    return Host_Object::queryInterface(query, obj);
}

void Channel_Context::note_read(FIDString id)
{
    {
        // The lock is released before notifying, so a woken waiter can take the mutex at once.
        // Every key is recorded, including ones this provider does not answer.
        const std::lock_guard lock(mutex);
        read.emplace_back(id, std::this_thread::get_id());
    }
    arrived.notify_all();
}

tresult PLUGIN_API Channel_Context::getContextInfoValue(int32& value, FIDString id)
{
    note_read(id);
    // Only the colour key is answered; any other integer key yields kResultFalse after being
    // recorded.
    if (std::strcmp(id, Presonus::ContextInfo::kColor) != 0)
        return kResultFalse;
    value = colour;
    return kResultOk;
}

tresult PLUGIN_API Channel_Context::getContextInfoString(Vst::TChar* text, int32 max_chars, FIDString id)
{
    note_read(id);
    const std::u16string_view channel_name(name);
    // `max_chars` must leave room for the terminating zero: the 7-unit name needs at least 8, so 7
    // or fewer returns kResultFalse and writes nothing.
    if (std::strcmp(id, Presonus::ContextInfo::kName) != 0 || max_chars <= static_cast<int32>(channel_name.size()))
        return kResultFalse;
    std::copy(channel_name.begin(), channel_name.end(), text);
    text[channel_name.size()] = 0;
    return kResultOk;
}

std::thread::id Channel_Context::wait_for_read(const std::string& key, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex);
    std::thread::id thread;
    // The predicate rescans the whole list on each wake-up and keeps the last matching entry's
    // thread; a key read before this call satisfies it at once.
    arrived.wait_for(lock, timeout, [&] {
        for (const auto& [k, t] : read)
            if (k == key)
                thread = t;
        return thread != std::thread::id{};
    });
    return thread;
}

tresult PLUGIN_API Component_Handler::queryInterface(const TUID query, void** obj)
{
    // Both context-info versions are forwarded to the embedded channel, so a plug-in that queries
    // the handler reaches the channel object through it.
    if (FUnknownPrivate::iidEqual(query, Presonus::IContextInfoProvider_iid)
        || FUnknownPrivate::iidEqual(query, Presonus::IContextInfoProvider2_iid))
        return channel.queryInterface(query, obj);
    return Host_Object::queryInterface(query, obj);
}

tresult PLUGIN_API Component_Handler::restartComponent(int32 flags)
{
    {
        const std::lock_guard lock(mutex);
        // Flags accumulate by OR and are never cleared, so any flag seen since construction
        // satisfies wait_for; only the thread of the most recent restart is kept, whatever flag it
        // carried.
        flags_seen |= flags;
        thread_of_last = std::this_thread::get_id();
    }
    arrived.notify_all();
    return kResultOk;
}

std::thread::id Component_Handler::wait_for(int32 flag, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex);
    // The thread returned is that of the latest restart, which need not be the one that carried
    // `flag` when several arrived.
    return arrived.wait_for(lock, timeout, [&] { return (flags_seen & flag) != 0; }) ? thread_of_last
                                                                                     : std::thread::id{};
}

tresult PLUGIN_API Host_Application::getName(Vst::String128 name)
{
    const char* text = "Ardentis test host";
    size_t i = 0;
    // Each ASCII byte widens to one UTF-16 unit; the 18-character name plus terminator fits the
    // 128 units of String128.
    for (; text[i] != 0; ++i)
        name[i] = static_cast<Vst::TChar>(text[i]);
    name[i] = 0;
    return kResultOk;
}

namespace
{
// On success the caller holds the reference queryInterface added and must release it, as
// program_names and gain_reduction_db do.
template <typename Interface> Interface* query(FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface(iid, &result) == kResultOk ? static_cast<Interface*>(result)
                                                                                 : nullptr;
}

// Nulling the pointer makes a second release, or the destructor's later null checks, harmless.
template <typename Interface> void release(Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace

Plugin::Plugin(const std::string& bundle)
{
    // Buffers are sized and their pointers taken once here; process reuses those pointers every
    // block.
    for (auto& channel : in)
        channel.resize(block);
    for (auto& channel : sidechain)
        channel.resize(block);
    for (auto& channel : out)
        channel.resize(block);
    for (int32 c = 0; c < channels; ++c)
    {
        in_pointers[(size_t) c] = in[(size_t) c].data();
        sidechain_pointers[(size_t) c] = sidechain[(size_t) c].data();
        out_pointers[(size_t) c] = out[(size_t) c].data();
    }

    const auto binary = bundle + "/Contents/x86_64-linux/Ardentis.so";
    // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
    // plug-in's symbols out of the test binary's global namespace.
    library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = std::string("dlopen: ") + dlerror();
        return;
    }
    // On Linux the host calls ModuleEntry with the library handle before anything else.
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
    auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
    // The short-circuit order makes ModuleEntry run before GetPluginFactory, and `factory` is only
    // fetched once the entry has succeeded.
    if (entry == nullptr || get_factory == nullptr || !entry(library) || (factory = get_factory()) == nullptr)
    {
        error = "no module entry or factory";
        return;
    }

    // The loop stops at the first audio-effect class whose instance was created; a failed creation
    // leaves `component` null and the next class is tried.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory->createInstance(info.cid, Vst::IComponent_iid, reinterpret_cast<void**>(&component));
    }
    // If initialize fails, `component` stays set, so the destructor still terminates and releases
    // it.
    if (component == nullptr || component->initialize(&host) != kResultOk)
    {
        error = "no audio effect component";
        return;
    }
    // A null processor is not rejected here but in the connection check below.
    processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);

    // The wrapper's controller is a class of its own, named by the component.
    TUID controller_class{};
    if (component->getControllerClassId(controller_class) != kResultOk
        || factory->createInstance(controller_class, Vst::IEditController_iid, reinterpret_cast<void**>(&controller))
               != kResultOk
        || controller->initialize(&host) != kResultOk)
    {
        error = "no edit controller";
        return;
    }
    // The wrapper hands the handler to the plug-in when the two connect, so it is set before.
    controller->setComponentHandler(&handler);
    component_point = query<Vst::IConnectionPoint>(component, Vst::IConnectionPoint_iid);
    controller_point = query<Vst::IConnectionPoint>(controller, Vst::IConnectionPoint_iid);
    if (processor == nullptr || component_point == nullptr || controller_point == nullptr
        || component_point->connect(controller_point) != kResultOk
        || controller_point->connect(component_point) != kResultOk)
    {
        error = "component and controller do not connect";
        return;
    }
}

Plugin::~Plugin()
{
    // Processing is undone only when start_processing fully succeeded, in the reverse of its
    // order: stop processing, then deactivate.
    if (processing)
    {
        processor->setProcessing(false);
        component->setActive(false);
    }
    // The points are disconnected while both objects are still alive, before either is released or
    // terminated.
    if (component_point != nullptr && controller_point != nullptr)
    {
        component_point->disconnect(controller_point);
        controller_point->disconnect(component_point);
    }
    release(component_point);
    release(controller_point);
    if (controller != nullptr)
    {
        // The handler pointer is cleared before terminate, since the handler is a member that dies
        // with this Plugin.
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }
    release(controller);
    release(processor);
    if (component != nullptr)
        component->terminate();
    release(component);
    release(factory);
    if (library != nullptr)
    {
        // ModuleExit runs only after every interface has been released, matching the ModuleEntry
        // call made at load.
        if (auto exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit")))
            exit();
        dlclose(library);
    }
}

Vst::ParamID Plugin::vst_id(const std::string& parameter)
{
    // The wrapper's own derivation: the ID string's hash with the sign bit cleared.
    const auto hash = static_cast<Vst::ParamID>(juce::String(parameter).hashCode());
    // Clearing bit 31 keeps the ID within a signed 32-bit range; for example a hash of 0x80000005
    // becomes 5.
    return hash & ~(Vst::ParamID(1) << 31);
}

bool Plugin::parameter_info(Vst::ParamID id, Vst::ParameterInfo& info)
{
    // The controller gives parameters only by index, so every one is fetched until the ID matches;
    // on false, `info` holds the last one fetched.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
        if (controller->getParameterInfo(i, info) == kResultOk && info.id == id)
            return true;
    return false;
}

bool Plugin::host_bypass(Vst::ParamID& id)
{
    Vst::ParameterInfo info{};
    // The first parameter carrying the bypass flag wins.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
        if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            id = info.id;
            return true;
        }
    return false;
}

std::vector<std::string> Plugin::program_names()
{
    std::vector<std::string> names;
    auto* units = query<Vst::IUnitInfo>(controller, Vst::IUnitInfo_iid);
    if (units == nullptr)
        return names;
    Vst::ProgramListInfo list{};
    // Only the first program list is read, whatever others exist.
    if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk)
        for (int32 p = 0; p < list.programCount; ++p)
        {
            Vst::String128 name{};
            // Names whose lookup fails are skipped, so the result can be shorter than
            // programCount.
            if (units->getProgramName(list.id, p, name) == kResultOk)
                names.push_back(juce::String(juce::CharPointer_UTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(name)))
                                    .toStdString());
        }
    units->release();
    return names;
}

bool Plugin::start_processing()
{
    // Bus order is main input first, sidechain second; process fills them in that same order.
    std::array<Vst::SpeakerArrangement, 2> inputs{Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo};
    Vst::SpeakerArrangement output = Vst::SpeakerArr::kStereo;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, rate};
    // Each step runs only if the previous succeeded, and the arrangement must be accepted exactly
    // (kResultTrue). If any step fails, `processing` stays false and the destructor skips
    // deactivation.
    processing = processor->setBusArrangements(inputs.data(), 2, &output, 1) == kResultTrue
                 && processor->setupProcessing(setup) == kResultOk
                 && component->activateBus(Vst::kAudio, Vst::kInput, 0, true) == kResultOk
                 && component->activateBus(Vst::kAudio, Vst::kInput, 1, true) == kResultOk
                 && component->activateBus(Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
                 && component->setActive(true) == kResultOk;
    if (processing)
        processor->setProcessing(true);
    else
        error = "the plug-in refused stereo in, sidechain and out at 48 kHz";
    return processing;
}

void Plugin::fill_input()
{
    // Seeding with the block's start position makes each block's noise the same on every run.
    juce::Random noise(position);
    for (int32 i = 0; i < block; ++i)
    {
        // Time comes from the absolute sample position, so the sines keep their phase across
        // blocks; the third block starts at 1024 / 48000 ≈ 0.0213 s.
        const auto t = static_cast<double>(position + i) / rate;
        in[0][(size_t) i] = static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        in[1][(size_t) i] = static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 330.0 * t));
        // Both sidechain channels get independent noise in ±0.05.
        for (auto& channel : sidechain)
            channel[(size_t) i] = 0.1f * (noise.nextFloat() - 0.5f);
    }
    position += block;
}

tresult Plugin::process(Parameter_Changes& changes)
{
    fill_input();
    // The bus structs are zeroed each block, clearing any fields the previous call left, and then
    // their channel counts and pointers are restored.
    input_buses[0] = {};
    input_buses[0].numChannels = channels;
    input_buses[0].channelBuffers32 = in_pointers.data();
    input_buses[1] = {};
    input_buses[1].numChannels = channels;
    input_buses[1].channelBuffers32 = sidechain_pointers.data();
    output_bus = {};
    output_bus.numChannels = channels;
    output_bus.channelBuffers32 = out_pointers.data();
    // Cleared before the call so output_value sees only this block's reports.
    output_changes.clear();

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = input_buses.data();
    data.outputs = &output_bus;
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &output_changes;
    return processor->process(data);
}

bool Plugin::gain_reduction_db(double& db)
{
    // The reference added by query is released as soon as the value is read.
    auto* info = query<Presonus::IGainReductionInfo>(controller, Presonus::IGainReductionInfo_iid);
    if (info == nullptr)
        return false;
    db = info->getGainReductionValueInDb();
    info->release();
    return true;
}

Presonus::IContextInfoHandler2* Plugin::context_handler()
{
    return query<Presonus::IContextInfoHandler2>(controller, Presonus::IContextInfoHandler2_iid);
}

bool Plugin::output_value(Vst::ParamID id, double& value)
{
    // addParameterData keeps one queue per ID, so the first match is the only one, and its last
    // point is the latest value.
    for (int32 q = 0; q < output_changes.getParameterCount(); ++q)
    {
        auto* queue = output_changes.getParameterData(q);
        int32 offset = 0;
        if (queue->getParameterId() == id && queue->getPointCount() > 0)
            return queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk;
    }
    return false;
}

tresult Plugin::flush(Parameter_Changes& changes)
{
    // ProcessData's default has zero samples and no buses, so the plug-in gets only the changes;
    // the input and position do not advance and no output changes are collected.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.inputParameterChanges = &changes;
    return processor->process(data);
}
} // namespace Vst3
