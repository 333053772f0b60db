function(being){ test_x = 1000; test_y = 2000; biology_operator = 3; v = biology_output;
 w = weather; z = test_z; s = is_visible; a = water_level + location_z + time + date + number_beings;
 select_being = number_beings - 1; b = location_x + location_y + state + id_number + date_of_birth;
 vector_angle = 64; c = vector_x * vector_y; e = energy - hungry; }