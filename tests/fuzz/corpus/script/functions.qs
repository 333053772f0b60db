function(step){ total = total + 1; facing = facing + total; }
function(turn){ if (facing > 128) { facing = facing - 3; } }
function(being){ i = 0; while (i < 5) { run(step); i = i + 1; } run(turn);
 if (random > 30000) { goal_type = 1; goal_x = location_x; goal_y = location_y; } }