-- Drives a headless Ardour session for the plug-in's end-to-end test (run by ardour7-lua):
--   session.lua create DIR NAME SETTINGS  two tracks, "Alpha" and "Bravo", each holding the plug-in
--                                         with the settings' values ("track<tab>index<tab>value"
--                                         lines, values normalised), two seconds recorded from
--                                         the dummy inputs; "Alpha" muted; saved
--   session.lua read DIR NAME             loads the session and reports every control
--   session.lua context DIR NAME          loads the session, solos "Bravo", renames it "Renamed"
--                                         and colours it 0x2080c0ff
-- Results are tab-separated lines starting with "result"; Lua's print would join with spaces.
local mode, dir, name, settings = arg[1], arg[2], arg[3], arg[4]
local track_names = { "Alpha", "Bravo" }
local no_group = PBD.GroupControlDisposition.NoGroup

local function result(...)
  local fields = { "result" }
  for i = 1, select("#", ...) do fields[#fields + 1] = tostring(select(i, ...)) end
  print(table.concat(fields, "\t"))
  io.stdout:flush()
end

local function track(n)
  for t in Session:get_tracks():iter() do
    if t:name() == track_names[n] then return t:to_track() end
  end
  error("no track " .. track_names[n])
end

local function plugin(n) return track(n):nth_plugin(0) end

-- Every control of both instances, in the plug-in's order, with its label.
local function report_controls()
  for n = 1, #track_names do
    local proc = plugin(n)
    local plug = proc:to_insert():plugin(0)
    local index = 0
    for j = 0, plug:parameter_count() - 1 do
      if plug:parameter_is_control(j) then
        result("control", n, index, plug:parameter_label(j),
               string.format("%.9g", ARDOUR.LuaAPI.get_processor_param(proc, index)))
        index = index + 1
      end
    end
  end
end

local function start_engine()
  AudioEngine:set_backend("None (Dummy)", "", "")
  AudioEngine:set_device_name("Sine Wave") -- its inputs play sines
end

-- Control changes take effect in the next audio cycle.
local function settle() sleep(0.5) end

local function create()
  assert(create_session(dir, name, 48000), "session not created")
  for n = 1, #track_names do
    local t = Session:new_audio_track(2, 2, nil, 1, track_names[n], -1, ARDOUR.TrackMode.Normal, true):front()
    local p = ARDOUR.LuaAPI.new_plugin(Session, "Ardentis", ARDOUR.PluginType.VST3, "")
    assert(not p:isnil(), "plug-in not found")
    assert(t:add_processor_by_index(p, 0, nil, true) == 0, "plug-in not added")
  end
  for line in io.lines(settings) do
    local n, index, value = line:match("^(%d+)\t(%d+)\t(%S+)$")
    if n then
      assert(ARDOUR.LuaAPI.set_processor_param(plugin(tonumber(n)), tonumber(index), tonumber(value)))
    end
  end

  for n = 1, #track_names do
    track(n):monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, no_group)
    track(n):rec_enable_control():set_value(1, no_group)
  end
  Session:maybe_enable_record(false)
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(2)
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep(1)
  for n = 1, #track_names do
    local t = track(n)
    t:rec_enable_control():set_value(0, no_group)
    t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorAuto, no_group)
    -- The export is compared with the plug-in's output for the recorded file: no region fades.
    for r in t:playlist():region_list():iter() do
      local region = r:to_audioregion()
      region:set_fade_in_active(false)
      region:set_fade_out_active(false)
    end
  end
  Session:set_control(track(1):mute_control(), 1, no_group)
  settle()
  report_controls()
  Session:save_state("", false, false, false, false, false)
end

local function context()
  local t = track(2)
  Session:set_control(t:solo_control(), 1, no_group)
  t:set_name("Renamed")
  t:presentation_info_ptr():set_color(0x2080c0ff)
  sleep(1) -- the plug-in reads the channel on its message thread
end

start_engine()
if mode == "create" then
  create()
else
  assert(load_session(dir, name), "session not loaded")
  settle()
  if mode == "read" then report_controls() elseif mode == "context" then context() else error("mode " .. tostring(mode)) end
end
close_session()
