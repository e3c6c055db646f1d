-- One step of the Ardour suite, run by `run` inside Ardour's headless Lua session (ardour7-lua):
--   ardour7-lua session.lua STEP SESSION-DIR NAME FORMAT [OPTIONS...]
-- Each step (create, load, setup, reopen, case) opens the session, does one thing, saves what it
-- did and closes it, so that every reopening is a real one; ardour7-export exports the snapshots
-- that the case step saves. Lines for the runner start with "@" (the rest is Ardour's own log).

local step, dir, name, format = arg[1], arg[2], arg[3], arg[4]
local options = {}
for i = 5, #arg do
	local key, value = arg[i]:match ("^([%w_]+)=(.*)$")
	assert (key, "option without KEY=VALUE: " .. arg[i])
	options[key] = value
end

local vst3Name = "Quellar Room Reverb Free Demo"
local lv2Uri = "https://brenvale.example.com/plugins/quellar-room"

local function report (...)
	print ("@" .. table.concat ({ ... }, " "))
	io.stdout:flush () -- kept even if Ardour dies later
end

local function fail (message)
	report ("fail", message)
	error (message)
end

-- No audio hardware here: the dummy backend, which the runner's scratch configuration unhides.
AudioEngine:set_backend ("None (Dummy)", "", "")

local function the_track ()
	local track = Session:route_by_name ("Room"):to_track ()
	if track:isnil () then fail ("no track named Room") end
	return track
end

local function the_plugin (track)
	local proc = track:nth_plugin (0)
	if proc:isnil () then fail ("the track holds no plug-in") end
	return proc
end

-- The 27 parameter IDs in the order hosts list them (the plug-in's parameter table).
local parameterIds = {
	"verbAlgo", "focusStrength", "focusRecovery", "preDelay", "decay", "diffusion", "colorAir",
	"colorWarmth", "roomSize", "width", "dampingHiFreq", "dampingHiMult", "dampingLoFreq",
	"dampingLoMult", "modRate", "modDepth", "eqHiCut", "eqLoCut", "earlySend", "earlyLvl", "lateLvl",
	"inHiCut", "inLoCut", "inputGain", "mix", "outputGain", "pageNum" }

-- The 27 parameters as Ardour holds them, by ID. The VST3's are plug-in parameters by index,
-- normalised 0..1 (names repeat, "Freq" twice), then the wrapper's Bypass; the LV2's are patch
-- properties, which Ardour names "property-URI:ID" and holds in their own units.
local function controls (proc)
	local found = {}
	local automatable = proc:to_automatable ()
	if format == "vst3" then
		local plugin = proc:to_insert ():plugin (0)
		if plugin:parameter_count () ~= #parameterIds + 1 then
			fail ("the VST3 shows " .. plugin:parameter_count () .. " parameters")
		end
		for i, id in ipairs (parameterIds) do
			found[#found + 1] = { label = id, control = automatable:automation_control (
				Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i - 1), false) }
		end
		found[#found + 1] = { label = "Bypass", control = automatable:automation_control (
			Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, #parameterIds), false) }
	else
		local prefix = "^property%-" .. lv2Uri:gsub ("%p", "%%%0") .. ":(%w+)$"
		for parameter in automatable:all_automatable_params ():iter () do
			local control = automatable:automation_control (parameter, false)
			local id = control:name ():match (prefix)
			if id then found[#found + 1] = { label = id, control = control } end
		end
	end
	return found
end

local function report_values (proc, tag)
	for _, c in ipairs (controls (proc)) do
		report ("value", tag, c.label, string.format ("%.9g", c.control:get_value ()))
	end
end

local function find_control (proc, id)
	for _, c in ipairs (controls (proc)) do
		if c.label == id then return c.control end
	end
	fail ("no control " .. id)
end

-- Waits for a condition with a deadline, giving Ardour's and the plug-in's threads the time.
local function wait_for (what, condition)
	for _ = 1, 500 do
		if condition () then return end
		ARDOUR.LuaAPI.usleep (10000)
	end
	fail ("timed out waiting for " .. what)
end

local steps = {}

function steps.create ()
	if not create_session (dir, name, 48000) then fail ("cannot create the session") end
	-- Region fades would shape the test file's first and last 64 samples.
	Session:cfg ():set_use_region_fades (false)
	local tracks = Session:new_audio_track (2, 2, nil, 1, "Room", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("cannot add the track") end
	-- Ardour connects a new track to the master bus later, from a thread of its own: a session
	-- saved at once may keep it unconnected. Connect it here and wait until it shows.
	local output, master = tracks:front ():output (), Session:master_out ():input ()
	for i = 0, 1 do
		output:audio (i):connect (master:audio (i):name ())
	end
	wait_for ("the track's connection to the master bus", function ()
		return output:audio (0):connected_to (master:audio (0):name ()) and output:audio (1):connected_to (master:audio (1):name ())
	end)
	Session:save_state ("", false, false, false, false, false)
	report ("created", tracks:front ():n_inputs ():n_audio (), tracks:front ():n_outputs ():n_audio ())
end

function steps.load ()
end

local function insert_plugin (track)
	local proc
	if format == "vst3" then
		proc = ARDOUR.LuaAPI.new_plugin (Session, vst3Name, ARDOUR.PluginType.VST3, "")
	else
		proc = ARDOUR.LuaAPI.new_plugin (Session, lv2Uri, ARDOUR.PluginType.LV2, "")
	end
	if proc:isnil () then fail ("Ardour cannot load the " .. format) end
	if not track:add_processor_by_index (proc, 0, nil, true) then fail ("cannot insert the plug-in") end
	return proc
end

-- The plug-in's own saved state, as text: the VST3's from the session file, the LV2's from the
-- state directory Ardour writes beside it. Saving a snapshot is the only way this Lua session has
-- to ask the plug-in for it.
local function read_file (path)
	local f = io.open (path, "rb")
	if not f then return nil end
	local text = f:read ("a")
	f:close ()
	return text
end

local function decode_juce_base64 (text)
	local size, body = text:match ("^(%d+)%.(.*)$")
	local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
	local bytes, bit = {}, 0
	for i = 1, tonumber (size) do bytes[i] = 0 end
	for ch in body:gmatch (".") do
		local value = alphabet:find (ch, 1, true) - 1
		for b = 0, 5 do
			local byte = ((bit + b) >> 3) + 1
			if (value >> b) & 1 == 1 and byte <= #bytes then
				bytes[byte] = bytes[byte] | (1 << ((bit + b) & 7))
			end
		end
		bit = bit + 6
	end
	return string.char (table.unpack (bytes))
end

local function probe_lv2_state (proc)
	Session:save_state ("probe", false, false, false, false, false)
	local session = read_file (dir .. "/probe.ardour")
	local id = proc:to_stateful ():id ():to_s ()
	local stateDir = session:match ('<Processor id="' .. id .. '".-<lv2 [^>]-state%-dir="([^"]+)"')
	local ttl = read_file (dir .. "/plugins/" .. id .. "/" .. stateDir .. "/state.ttl")
	return decode_juce_base64 (ttl:match ('StateString> "([^"]+)"'))
end

local function plugin_state_value (proc, id)
	local xml = probe_lv2_state (proc)
	return tonumber (xml:match ('<PARAM id="' .. id .. '" value="([^"]+)"'))
end

-- Options p_ID=VALUE: settings, each in its control's own domain (the runner converts).
local function settings ()
	local list = {}
	for key, value in pairs (options) do
		local id = key:match ("^p_(%w+)$")
		if id then list[#list + 1] = { id = id, value = tonumber (value) } end
	end
	table.sort (list, function (a, b) return a.id < b.id end)
	return list
end

local function set_control (proc, id, value)
	find_control (proc, id):set_value (value, PBD.GroupControlDisposition.NoGroup)
end

function steps.setup ()
	local track = the_track ()
	local proc = insert_plugin (track)
	report_values (proc, "inserted")

	-- A room chosen by the host loads on the plug-in's message thread, after which it writes the
	-- room's values; the other settings must come after that or the room overwrites them.
	set_control (proc, "verbAlgo", tonumber (options.room))
	local size = tonumber (options.roomSize)
	if format == "vst3" then
		local control = find_control (proc, "roomSize")
		wait_for ("the room's values", function () return math.abs (control:get_value () - size) < 1e-6 end)
	else
		-- Ardour 7.3 keeps the values it sent as an LV2 property, never the plug-in's own: the
		-- room's values can only be read from the plug-in's state.
		wait_for ("the room's values", function () return math.abs (plugin_state_value (proc, "roomSize") - size) < 1e-4 end)
	end

	for _, s in ipairs (settings ()) do set_control (proc, s.id, s.value) end
	if format == "lv2" then
		-- Ardour hands an LV2 its properties at its next cycle: the save must wait for them.
		for _, s in ipairs (settings ()) do
			wait_for (s.id, function () return math.abs (plugin_state_value (proc, s.id) - s.value) < 1e-4 end)
		end
	end
	report_values (proc, "set")

	-- The mix lane: 0 % up to rampStart, a straight line to 100 % at rampEnd, 100 % after. Ardour
	-- 7.3 keeps a plug-in's lane in musical time (ticks of 12.5 samples at 48 kHz and 120 bpm) and
	-- merges points that fall on one tick: the runner puts them on whole ticks.
	local mix = find_control (proc, "mix")
	local list = mix:alist ()
	local low, high = tonumber (options.mixLow), tonumber (options.mixHigh)
	list:add (Temporal.timepos_t (0), low, false, true)
	list:add (Temporal.timepos_t (tonumber (options.rampStart)), low, false, false)
	list:add (Temporal.timepos_t (tonumber (options.rampEnd)), high, false, false)
	report ("lane", list:size ())
	Session:save_state ("", false, false, false, false, false)
end

function steps.reopen ()
	local proc = the_plugin (the_track ())
	report_values (proc, "reopened")
	Session:save_state ("reopened", false, false, false, false, false)
end

-- Saves the session as snapshot SNAPSHOT ready to export one case: automation=play|off for the
-- mix lane, plugin=active|disabled|bypassed|none. Ardour 7.3's Lua export (SimpleExport) often
-- kills Ardour while it frees its export objects, with or without the plug-in in the session
-- (aborts in ExportGraphBuilder::reset, ~PortExportChannel and ~ExportProfileManager here):
-- the runner exports each snapshot with Ardour's own command-line exporter, ardour7-export.
function steps.case ()
	local track = the_track ()
	-- The track's panner would scale a stereo signal by its balance law; the faders are at unity.
	track:panner_shell ():set_bypassed (true)
	Session:master_out ():panner_shell ():set_bypassed (true)
	local proc = options.plugin ~= "none" and the_plugin (track)
	if proc then
		find_control (proc, "mix"):set_automation_state (options.automation == "play" and ARDOUR.AutoState.Play or ARDOUR.AutoState.Off)
	end
	if options.plugin == "disabled" then
		proc:deactivate ()
	elseif options.plugin == "bypassed" then
		-- The plug-in's own bypass: the VST3 wrapper's Bypass parameter, the LV2's enabled port.
		if format == "vst3" then
			set_control (proc, "Bypass", 1)
		else
			local plugin = proc:to_insert ():plugin (0)
			for i = 0, plugin:parameter_count () - 1 do
				if plugin:parameter_label (i) == "Enabled" then
					proc:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
						:set_value (0, PBD.GroupControlDisposition.NoGroup)
				end
			end
		end
	end
	Session:save_state (options.snapshot, false, false, false, false, false)
end

if not steps[step] then fail ("unknown step " .. tostring (step)) end
if step ~= "create" and not load_session (dir, name) then fail ("cannot load the session") end
steps[step] ()
close_session ()
report ("closed")
