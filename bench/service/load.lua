-- wrk script: mixed name-search queries against /api/search with a session token.
-- Usage: TOKEN=... wrk -t2 -c50 -d30s --latency -s bench/service/load.lua http://127.0.0.1:PORT
local token = os.getenv("TOKEN")
local bodies = {
  '{"search_content":"report","mode":"wildcard","sort_by":"name","sort_asc":true,"start":0,"end":99}',
  '{"search_content":"REPORT","mode":"wildcard","case_sensitive":false,"sort_by":"modified","sort_asc":false,"start":100,"end":199}',
  '{"search_content":"report.*\\\\.pdf$","mode":"regex","sort_by":"size","sort_asc":false,"start":0,"end":99}',
  '{"search_content":"notes <and> 2024","mode":"wildcard","sort_by":"full_path","sort_asc":true,"start":0,"end":49}',
  '{"search_content":"zzqx","mode":"wildcard","sort_by":"name","sort_asc":true,"start":0,"end":99}',
}
local i = 0
request = function()
  i = i + 1
  return wrk.format("POST", "/api/search",
    { ["Content-Type"] = "application/json", ["Authorization"] = token }, bodies[(i % #bodies) + 1])
end
local errors = 0
response = function(status)
  if status ~= 200 then errors = errors + 1 end
end
done = function(summary)
  io.write(string.format("non-200 answers seen by the last thread: %d\n", errors))
end
